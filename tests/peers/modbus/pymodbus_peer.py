"""A pymodbus server on 127.0.0.1 for the driver tests, with socket (MBAP) or RTU framing over TCP.

    /usr/bin/python3 pymodbus_peer.py [--framer socket|rtu] [--port N] [--lifetime S]
                                      [--units 1,2] [--offset N]

Port 0 lets the system choose; the chosen port is printed as "PORT n". Each unit serves the same
pattern as the libmodbus peer (10000 addresses of each table, unit u adds 100 * (u - 1) to the
registers) and reports writes as "WRITE table address value...".
"""
import argparse
import asyncio
import logging
import sys

from pymodbus.datastore import ModbusSequentialDataBlock, ModbusServerContext, ModbusSlaveContext
from pymodbus.server.async_io import ModbusTcpServer
from pymodbus.transaction import ModbusRtuFramer, ModbusSocketFramer

TABLE_SIZE = 10000


class ReportingBlock(ModbusSequentialDataBlock):
    """A data block that reports every write on standard output."""

    def __init__(self, name, values):
        super().__init__(0, values)
        self.name = name

    def setValues(self, address, values):  # pylint: disable=invalid-name
        super().setValues(address, values)
        shown = " ".join(str(int(v)) for v in (values if isinstance(values, list) else [values]))
        print(f"WRITE {self.name} {address} {shown}", flush=True)


def unit_store(unit, offset):
    shift = 100 * (unit - 1) + offset
    return ModbusSlaveContext(
        hr=ReportingBlock("hr", [(3 * a + 1 + shift) & 0xFFFF for a in range(TABLE_SIZE)]),
        ir=ReportingBlock("ir", [(0x8000 + a + shift) & 0xFFFF for a in range(TABLE_SIZE)]),
        co=ReportingBlock("co", [a % 3 == 0 for a in range(TABLE_SIZE)]),
        di=ReportingBlock("di", [a % 2 == 1 for a in range(TABLE_SIZE)]),
        zero_mode=True,
    )


async def serve(args):
    units = [int(u) for u in args.units.split(",")]
    context = ModbusServerContext(
        slaves={u: unit_store(u, args.offset) for u in units}, single=False
    )
    framer = ModbusRtuFramer if args.framer == "rtu" else ModbusSocketFramer
    server = ModbusTcpServer(
        context, framer=framer, address=("127.0.0.1", args.port), allow_reuse_address=True
    )
    task = asyncio.create_task(server.serve_forever())
    await server.serving
    print(f"PORT {server.server.sockets[0].getsockname()[1]}", flush=True)
    try:
        await asyncio.wait_for(task, timeout=args.lifetime)
    except asyncio.TimeoutError:
        pass
    await server.shutdown()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--framer", choices=["socket", "rtu"], default="socket")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--lifetime", type=float, default=60)
    parser.add_argument("--units", default="1")
    parser.add_argument("--offset", type=int, default=0)
    args = parser.parse_args()
    # Sessions cancelled at shutdown are no news.
    logging.getLogger("pymodbus").setLevel(logging.CRITICAL)
    logging.getLogger().setLevel(logging.CRITICAL)
    asyncio.run(serve(args))
    return 0


if __name__ == "__main__":
    sys.exit(main())
