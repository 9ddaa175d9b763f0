#!/bin/sh
# nats.sh PROGRAM NATS-SERVER: calls over a real server, which the test starts on a free port.
. "$(dirname "$0")/common.sh"
nats_server=$2
broker=
processes=
listens='listening on'
trap 'kill $processes $broker 2>/dev/null || :; rm -rf "$work"' EXIT

"$nats_server" -a 127.0.0.1 -p -1 --ports_file_dir "$work" >broker.log 2>&1 & broker=$!
until port=$(sed -n 's|.*nats://127.0.0.1:\([0-9]*\).*|\1|p' ./*.ports 2>/dev/null | head -n 1) && [ -n "$port" ]; do
    kill -0 $broker || fail "nats-server did not start: $(cat broker.log)"
    sleep 0.05
done
at=nats://127.0.0.1:$port

# begin NAME SUBJECT VERB OPTION...: starts a program at the subject, and waits until it listens there.
begin() {
    name=$1
    subject=$2
    verb=$3
    shift 3
    : >"$name.err"
    "$program" "$verb" "$at/$subject" "$@" >"$name.out" 2>"$name.err" & last=$!
    processes="$processes $last"
    tries=0
    until grep -Fqx "tmsg: $listens $at/$subject" "$name.err"; do
        kill -0 $last 2>/dev/null && [ $tries -lt 200 ] || fail "$name did not start: $(cat "$name.err")"
        tries=$((tries + 1))
        sleep 0.05
    done
}
# finish NAME PROCESS SIGNAL: it ends well, and has said nothing but where it listens.
finish() {
    kill -"$3" "$2"
    wait "$2" || fail "$1 ended with $?"
    processes=$(echo "$processes" | sed "s/ $2\$//; s/ $2 / /")
    [ "$(wc -l <"$1.err")" -eq 1 ] || fail "$1 said: $(cat "$1.err")"
}

# Small and large messages, files in messages, and requests of one group.
{ printf 'request {name big struct {} struct {data {binary 5000000 "'; seq 900000 | head -c 5000000; printf '"}}}'; } >big.tcl
printf 'request {name f struct {f {file 3 "abc"}} struct {}}' >file.tcl
begin one stock serve --to json --group workers
one=$last
begin two stock serve --to json
two=$last
run 0 call "$at/stock" --to json add a:=1 s='x y' && printed '{"response": [{}, {"a": 1, "s": "x y"}]}'
run 0 call "$at/stock" message.tcl && printed 'response {struct {} struct {"s" {string "x y" } } } '
make answer.json call "$at/stock" --to json --chunk-size 100000 big.tcl
run 0 convert --from tcl --to json big.tcl
[ "$(sed 's/.*{"data"//' out | cksum)" = "$(sed 's/.*{"data"//' answer.json | cksum)" ] || fail "another body came back"
run 0 call "$at/stock" --to json file.tcl && shows '{"response": [{}, {}]}'
[ -z "$(files_of $one)$(files_of $two)" ] || fail "a file was left"
run 0 call "$at/stock" --repeat 200 --parallel 8 message.tcl
[ "$(sed -n 's/^calls   *//p' out)" = 200 ] && [ "$(sed -n 's/^errors   *//p' out)" = 0 ] || fail "printed: $(cat out)"
finish one $one TERM
finish two $two INT
[ "$(grep -c '"request"' one.out)" -gt 10 ] && [ "$(grep -c '"request"' two.out)" -gt 10 ] || fail "one worker did it all"
[ "$(cat one.out two.out | grep -c '"request"')" -eq 204 ] || fail "not 204 requests: $(cat one.out two.out | wc -l)"

# Faults, nobody, and calls at the same time. What has come when the signal comes is answered.
begin fault no serve --fault '7:not so'
run 1 call "$at/no" --to json message.tcl && says 'fault 7: not so'
printed '{"response": [{}, {"faultCode": 7, "faultString": "not so"}]}'
run 1 call "$at/no" --repeat 3 message.tcl && says '3 of 3 calls failed, the first: fault 7: not so'
finish fault $last TERM
refuse 1 "no answer from $at/no: no service at no" call "$at/no" --timeout 0.5 message.tcl
begin slow slow serve --delay 700
start=$(date +%s%N)
callers=
for i in 1 2 3 4 5 6 7 8; do
    "$program" call "$at/slow" message.tcl >"answer.$i" & callers="$callers $!"
done
until [ "$(wc -l <slow.out)" -eq 8 ]; do sleep 0.02; done
finish slow $last TERM
for caller in $callers; do wait "$caller" || fail "a call failed"; done
took=$((($(date +%s%N) - start) / 1000000))
[ $took -ge 700 ] && [ $took -lt 4000 ] || fail "8 calls took $took ms"

refuse 1 'cannot connect to nats://127.0.0.1:1: No server available for connection' call nats://user:secret@127.0.0.1:1/s --timeout 1 message.tcl
refuse_each 2 <<END
call nats://127.0.0.1/s message.tcl|HOST:PORT: no address of the form nats://HOST:PORT/SUBJECT: nats://127.0.0.1/s; see tmsg --help
call nats://127.0.0.1:1/a..b message.tcl|HOST:PORT: no address of the form nats://HOST:PORT/SUBJECT: nats://127.0.0.1:1/a..b; see tmsg --help
call nats://127.0.0.1:1/a.* message.tcl|HOST:PORT: a subject with a wildcard: nats://127.0.0.1:1/a.*; see tmsg --help
serve nats://127.0.0.1:1/s --port 1|--port excludes ADDRESS; see tmsg --help
serve --group workers|--group requires ADDRESS; see tmsg --help
tap nats://127.0.0.1:1/s --listen 1|--listen excludes ADDRESS; see tmsg --help
END

# What the tap shows and saves. It changes nothing.
time='[0-2][0-9]:[0-5][0-9]:[0-6][0-9]\.[0-9]{6}'
# has COUNT PATTERN: so many whole lines match, once the tap has printed them.
has() {
    tries=0
    while [ "$(grep -Exc "$2" tap.out)" -ne "$1" ]; do
        [ $tries -lt 100 ] || fail "not $1 lines of $2: $(cut -c 1-200 tap.out | head -n 60)"
        tries=$((tries + 1))
        sleep 0.1
    done
}
{ printf 'response {struct {} struct {data {binary 3000000 "'; seq 900000 | head -c 3000000; printf '"}}}'; } >large.tcl
begin echo shop.echo serve --delay 50
echo=$last
begin large shop.large serve --reply large.tcl
large=$last
listens=watching
begin tap 'shop.>' tap --to json --save captures
tap=$last
listens='listening on'
run 0 call "$at/shop.echo" message.tcl
has 1 "$time #1 caller _INBOX\.[0-9A-Za-z]+"
has 1 "$time #1 > request add seq 1, 43 bytes"
has 1 '\{"name": "add", "request": \[\{"a": 1\}, \{"s": "x y"\}\]\}'
has 1 "$time #1 < response add seq 1, 26 bytes, ([5-9]|[1-9][0-9]+)[0-9]\.[0-9]{3} ms"
has 1 '\{"response": \[\{\}, \{"s": "x y"\}\]\}'
make direct.json call "$at/shop.echo" --to json --chunk-size 1000000 big.tcl
has 1 "$time #2 > claim seq 1"
has 1 "$time #2 > chunk 4 seq 1, 1000008 bytes"
has 1 "$time #2 > request big seq 1, 5000074 bytes"
has 1 "$time #2 < response big seq 1, [0-9]+ bytes, [0-9.]+ ms"
make sent.chunks convert --from tcl --to chunks --chunk-size 1000000 big.tcl
cmp -s sent.chunks captures/2-to-upstream.chunks || fail "the capture is not what was sent"
run 0 convert --from chunks --to json captures/2-to-client.chunks
cmp -s out direct.json || fail "the capture is not what came back"
run 0 inspect captures/1-to-client.chunks && shows 's: string[3] "x y"'
run 0 call "$at/shop.large" message.tcl
has 1 "$time #3 < response add seq 1, [0-9]{7} bytes, [0-9.]+ ms"
has 1 "$time #3 > credit 9 seq 1"
run 0 call "$at/shop.echo" --repeat 300 --parallel 30 message.tcl
has 300 "$time #4 > request add seq [0-9]+, 43 bytes"
has 300 "$time #4 < response add seq [0-9]+, 26 bytes, [0-9]+\.[0-9]{3} ms"
# Damage, a request that comes again, and one that a tap alone gets.
make message.chunks convert --from tcl --to chunks --seq 7 message.tcl
{
    printf 'CONNECT {}\r\nPUB shop.none _INBOX.stranger.7 5\r\nhello\r\n'
    for i in 1 2; do
        printf 'PUB shop.none _INBOX.stranger.7 43\r\n'
        cat message.chunks
        printf '\r\n'
    done
    printf 'PUB _INBOX.stranger.7 2\r\nno\r\nPUB _INBOX.another.7 2\r\nno\r\nPING\r\n'
} >strange
bash -c 'exec 3<>/dev/tcp/127.0.0.1/$0 && cat strange >&3 && until read -r -u 3 line && [[ $line = PONG* ]]; do :; done' "$port"
has 1 "$time #5 > damaged: payload of 5 bytes that is no chunk of a whole message \(seq 7\)"
has 1 "$time #5 > request add seq 7, 43 bytes"
has 1 "$time #5 > request add seq 7, 43 bytes, again"
has 1 "$time #5 < damaged: payload of 2 bytes that is no chunk of a whole message \(seq 7\)"
# Requests beside the tap's subject are not shown.
begin other other serve
run 0 call "$at/other" message.tcl
[ "$(grep -c '#6' tap.out)" -eq 0 ] || fail "another subject is shown"
finish other $last TERM
finish echo $echo TERM
finish large $large TERM
finish tap $tap INT
