#!/bin/sh
# nats.sh PROGRAM NATS-SERVER: calls over a real server, which the test starts on a free port.
. "$(dirname "$0")/common.sh"
nats_server=$2
broker=
processes=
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
    until grep -Fqx "tmsg: listening on $at/$subject" "$name.err"; do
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
END
