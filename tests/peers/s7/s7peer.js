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
// Write events name the area by its S7 protocol code.
const protocolAreaNames = { 0x81: 'PE', 0x82: 'PA', 0x83: 'MK', 0x84: 'DB', 0x1C: 'CT', 0x1D: 'TM' };

// Known contents: byte i of every area is (i + seed) & 0xFF, seed differs per area.
const sizes = {};
function pattern(size, seed) {
    const b = Buffer.alloc(size);
    for (let i = 0; i < size; ++i) b[i] = (i + seed) & 0xFF;
    return b;
}
function register(name, db, size, seed) {
    const b = pattern(size, seed);
    sizes[name + ':' + db] = size;
    if (name === 'DB') server.RegisterArea(areaCodes.DB, db, b);
    else server.RegisterArea(areaCodes[name], b);
}
for (const db of [1, 2, 5, 10]) register('DB', db, 4096, db);
register('PE', 0, 256, 0x40);
register('PA', 0, 256, 0x80);
register('MK', 0, 512, 0xC0);
// This server keeps counter and timer n at byte n / 2 of its area (two bytes read from there).
register('CT', 0, 512, 0x10);
register('TM', 0, 512, 0x20);

function key(area, db) { return area + ':' + (area === 'DB' ? Number(db) : 0); }

server.SetEventMask(server.evcDataWrite);
server.on('event', (e) => {
    if (e.EvtCode !== server.evcDataWrite || e.EvtRetCode !== 0) return;
    const name = protocolAreaNames[e.EvtParam1] || String(e.EvtParam1);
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

function areaOf(f) {
    const code = areaCodes[f[1]];
    if (code === undefined || !sizes[key(f[1], f[2])]) return null;
    return { code, db: Number(f[2]), size: sizes[key(f[1], f[2])] };
}

// The server keeps its own copy of every registered area: read and change that one.
function contents(a) {
    return a.code === areaCodes.DB ? server.GetArea(a.code, a.db) : server.GetArea(a.code);
}

function handle(line) {
    const f = line.trim().split(/\s+/);
    if (f[0] === 'quit') { server.Stop(); process.exit(0); }
    const a = areaOf(f);
    if (!a) return 'ERR unknown area';
    const offset = Number(f[3]);
    if (f[0] === 'set') {
        const data = Buffer.from(f[4] || '', 'hex');
        if (offset < 0 || offset + data.length > a.size) return 'ERR range';
        // GetArea and SetArea take the server's area lock themselves.
        const b = Buffer.from(contents(a));
        data.copy(b, offset);
        if (a.code === areaCodes.DB) server.SetArea(a.code, a.db, b);
        else server.SetArea(a.code, b);
        return 'OK';
    }
    if (f[0] === 'get') {
        const length = Number(f[4]);
        if (offset < 0 || offset + length > a.size) return 'ERR range';
        return 'DATA ' + contents(a).subarray(offset, offset + length).toString('hex');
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
