// S7 server peer for the driver tests. Starts a snap7 S7Server on 127.0.0.1 at a free high port,
// registers areas with known contents and speaks a line protocol on stdin/stdout:
//   out: "READY <port>" once listening; "WRITE <area> <db> <start> <size>" per client write
//   in:  "set <area> <db> <offset> <hex>"  -> "OK"
//        "get <area> <db> <offset> <length>" -> "DATA <hex>"
//        "quit"
// Areas: DB, PE (inputs), PA (outputs), MK (marks), CT (counters), TM (timers).
'use strict';
const net = require('net');
const readline = require('readline');
const snap7 = require('node-snap7');

const server = new snap7.S7Server();
const areaCodes = {
    PE: server.srvAreaPE, PA: server.srvAreaPA, MK: server.srvAreaMK,
    CT: server.srvAreaCT, TM: server.srvAreaTM, DB: server.srvAreaDB,
};
const areaNames = Object.fromEntries(Object.entries(areaCodes).map(([k, v]) => [v, k]));

// Known contents: byte i of every area is (i + seed) & 0xFF, seed differs per area.
const buffers = {};
function pattern(size, seed) {
    const b = Buffer.alloc(size);
    for (let i = 0; i < size; ++i) b[i] = (i + seed) & 0xFF;
    return b;
}
function register(name, db, size, seed) {
    const b = pattern(size, seed);
    buffers[name + ':' + db] = b;
    if (name === 'DB') server.RegisterArea(areaCodes.DB, db, b);
    else server.RegisterArea(areaCodes[name], b);
}
for (const db of [1, 2, 5, 10]) register('DB', db, 4096, db);
register('PE', 0, 256, 0x40);
register('PA', 0, 256, 0x80);
register('MK', 0, 512, 0xC0);
register('CT', 0, 512, 0x10); // 256 counters, two bytes each
register('TM', 0, 512, 0x20); // 256 timers

function key(area, db) { return area + ':' + (area === 'DB' ? Number(db) : 0); }

server.SetEventMask(server.evcDataWrite);
server.on('event', (e) => {
    if (e.EvtCode !== server.evcDataWrite || e.EvtRetCode !== 0) return;
    const name = areaNames[e.EvtParam1] || String(e.EvtParam1);
    process.stdout.write(`WRITE ${name} ${e.EvtParam2} ${e.EvtParam3} ${e.EvtParam4}\n`);
});

function freePort() {
    return new Promise((resolve, reject) => {
        const s = net.createServer();
        s.once('error', reject);
        s.listen(0, '127.0.0.1', () => {
            const port = s.address().port;
            s.close(() => resolve(port));
        });
    });
}

async function start() {
    for (let attempt = 0; attempt < 20; ++attempt) {
        const port = await freePort();
        if (port < 1024) continue;
        server.SetParam(server.LocalPort, port);
        if (server.StartTo('127.0.0.1') !== false) return port;
    }
    throw new Error('no free port for the S7 server');
}

function handle(line) {
    const f = line.trim().split(/\s+/);
    if (f[0] === 'quit') { server.Stop(); process.exit(0); }
    const b = buffers[key(f[1], f[2])];
    if (!b) return 'ERR unknown area';
    const offset = Number(f[3]);
    if (f[0] === 'set') {
        const data = Buffer.from(f[4] || '', 'hex');
        if (offset < 0 || offset + data.length > b.length) return 'ERR range';
        // Through the server's lock so that a client read never sees half of it.
        const code = f[1] === 'DB' ? areaCodes.DB : areaCodes[f[1]];
        server.LockArea(code, Number(f[2]));
        data.copy(b, offset);
        server.UnlockArea(code, Number(f[2]));
        return 'OK';
    }
    if (f[0] === 'get') {
        const length = Number(f[4]);
        if (offset < 0 || offset + length > b.length) return 'ERR range';
        return 'DATA ' + b.subarray(offset, offset + length).toString('hex');
    }
    return 'ERR unknown command';
}

start().then((port) => {
    process.stdout.write(`READY ${port}\n`);
    const rl = readline.createInterface({ input: process.stdin });
    rl.on('line', (line) => { if (line.trim()) process.stdout.write(handle(line) + '\n'); });
    rl.on('close', () => { server.Stop(); process.exit(0); });
}).catch((err) => {
    process.stdout.write(`FAILED ${err.message}\n`);
    process.exit(1);
});
