// S7 client peer for the tests of plcsim's S7 server: the client of the npm package
// node-snap7, driven by a line protocol on stdin/stdout:
//   in:  "connect <port> <rack> <slot> [pg|op|basic]"   -> "OK <pdu length>" | "ERR <text>"
//        "read <area> <db> <start> <amount> <wordlen>"  -> "DATA <hex>" | "ERR <text>"
//        "write <area> <db> <start> <amount> <wordlen> <hex>" -> "OK" | "ERR <text>"
//        "multiread <area>:<db>:<start>:<amount>:<wordlen> ..." -> "RESULTS <code>:<hex> ..."
//        "disconnect" -> "OK", "quit"
// Areas as the client names them: DB, PE (inputs), PA (outputs), MK (marks), CT, TM.
// Word lengths: bit, byte, word, dword, real, counter, timer. Item codes in RESULTS are the
// client's (0 for a good item).
'use strict';
const readline = require('readline');
const snap7 = require('node-snap7');

const client = new snap7.S7Client();
const areas = {
    DB: client.S7AreaDB, PE: client.S7AreaPE, PA: client.S7AreaPA,
    MK: client.S7AreaMK, CT: client.S7AreaCT, TM: client.S7AreaTM,
};
const wordLengths = {
    bit: client.S7WLBit, byte: client.S7WLByte, word: client.S7WLWord, dword: client.S7WLDWord,
    real: client.S7WLReal, counter: client.S7WLCounter, timer: client.S7WLTimer,
};
const connectionTypes = { pg: 1, op: 2, basic: 3 };

function failure() {
    return 'ERR ' + client.ErrorText(client.LastError());
}

function item(area, db, start, amount, wordLength) {
    if (areas[area] === undefined || wordLengths[wordLength] === undefined) return null;
    return { Area: areas[area], DBNumber: Number(db), Start: Number(start), Amount: Number(amount),
             WordLen: wordLengths[wordLength] };
}

function handle(f) {
    switch (f[0]) {
    case 'connect': {
        client.SetParam(client.RemotePort, Number(f[1]));
        if (f[4]) client.SetConnectionType(connectionTypes[f[4]]);
        return client.ConnectTo('127.0.0.1', Number(f[2]), Number(f[3])) ? 'OK ' + client.PDULength() : failure();
    }
    case 'read': {
        const i = item(f[1], f[2], f[3], f[4], f[5]);
        if (!i) return 'ERR unknown area or word length';
        const data = client.ReadArea(i.Area, i.DBNumber, i.Start, i.Amount, i.WordLen);
        return data ? 'DATA ' + data.toString('hex') : failure();
    }
    case 'write': {
        const i = item(f[1], f[2], f[3], f[4], f[5]);
        if (!i) return 'ERR unknown area or word length';
        return client.WriteArea(i.Area, i.DBNumber, i.Start, i.Amount, i.WordLen, Buffer.from(f[6] || '', 'hex'))
            ? 'OK' : failure();
    }
    case 'multiread': {
        const items = f.slice(1).map((spec) => item(...spec.split(':')));
        if (items.some((i) => !i)) return 'ERR unknown area or word length';
        const results = client.ReadMultiVars(items);
        if (!results) return failure();
        return 'RESULTS ' + results.map((r) => r.Result + ':' + (r.Data ? r.Data.toString('hex') : '')).join(' ');
    }
    case 'disconnect':
        client.Disconnect();
        return 'OK';
    default:
        return 'ERR unknown command';
    }
}

process.stdout.write('READY\n');
const rl = readline.createInterface({ input: process.stdin });
rl.on('line', (line) => {
    const f = line.trim().split(/\s+/);
    if (f[0] === 'quit') process.exit(0);
    if (f[0]) process.stdout.write(handle(f) + '\n');
});
rl.on('close', () => process.exit(0));
