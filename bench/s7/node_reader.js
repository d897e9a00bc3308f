// Reads one datablock range again and again with the node-snap7 client for a given time.
//   node node_reader.js PORT DB BYTES SECONDS  ->  "READS n BYTES m MS t"
'use strict';
const snap7 = require('node-snap7');
const [port, db, size, seconds] = process.argv.slice(2).map(Number);
const client = new snap7.S7Client();
client.SetParam(client.RemotePort, port);
if (!client.ConnectTo('127.0.0.1', 0, 2)) {
    console.log('FAILED ' + client.ErrorText(client.LastError()));
    process.exit(1);
}
let reads = 0;
const start = process.hrtime.bigint();
const end = start + BigInt(Math.round(seconds * 1e9));
while (process.hrtime.bigint() < end) {
    if (!client.DBRead(db, 0, size)) {
        console.log('FAILED ' + client.ErrorText(client.LastError()));
        process.exit(1);
    }
    ++reads;
}
const ms = Number(process.hrtime.bigint() - start) / 1e6;
console.log(`READS ${reads} BYTES ${reads * size} MS ${ms.toFixed(0)}`);
client.Disconnect();
