/* A Modbus/TCP server on 127.0.0.1 built on libmodbus, for tests and benchmarks.
 *
 *   modbus_peer_server [--port N] [--lifetime SECONDS] [--offset N] [--exception FC:CODE] [--quiet]
 *
 * Port 0 (the default) lets the system choose; the chosen port is printed as "PORT n". Serves
 * 10000 of each table with a known pattern (address a, offset o):
 *   holding register  (3a + 1 + o) & 0xFFFF      input register  (0x8000 + a + o) & 0xFFFF
 *   coil              a % 3 == 0                 discrete input  a % 2 == 1
 * Addresses from 10000 up are answered with exception 2. --exception makes every request with
 * that function code answer with that exception code. Each write is reported on a line:
 *   "WRITE fc unit address value..." (values of registers, or 1/0 for a coil); --quiet leaves
 * that out, so a benchmark's reader does not pay for it.
 * The server ends after its lifetime (default 60 s) or on SIGTERM. */
#include <modbus.h>

#include <errno.h>
#include <netinet/in.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

enum { tableSize = 10000 };

static volatile sig_atomic_t stopRequested = 0;

static void onSignal(int sig) {
    (void)sig;
    stopRequested = 1;
}

static double now(void) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (double)ts.tv_sec + ts.tv_nsec / 1e9;
}

static int word(const uint8_t* p) { return (p[0] << 8) | p[1]; }

static void reportWrite(const uint8_t* query, int header) {
    const uint8_t* pdu = query + header;
    const int function = pdu[0];
    const int address = word(pdu + 1);
    printf("WRITE %d %d %d", function, query[header - 1], address);
    if (function == 5) {
        printf(" %d", word(pdu + 3) == 0xFF00 ? 1 : 0);
    } else if (function == 6) {
        printf(" %d", word(pdu + 3));
    } else if (function == 16) {
        const int count = word(pdu + 3);
        for (int i = 0; i < count; ++i)
            printf(" %d", word(pdu + 6 + 2 * i));
    }
    printf("\n");
    fflush(stdout);
}

int main(int argc, char** argv) {
    int port = 0;
    double lifetime = 60;
    int offset = 0;
    int exceptionFunction = -1;
    int exceptionCode = 0;
    int quiet = 0;
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--port") == 0 && i + 1 < argc)
            port = atoi(argv[++i]);
        else if (strcmp(argv[i], "--lifetime") == 0 && i + 1 < argc)
            lifetime = atof(argv[++i]);
        else if (strcmp(argv[i], "--offset") == 0 && i + 1 < argc)
            offset = atoi(argv[++i]);
        else if (strcmp(argv[i], "--exception") == 0 && i + 1 < argc &&
                 sscanf(argv[i + 1], "%d:%d", &exceptionFunction, &exceptionCode) == 2)
            ++i;
        else if (strcmp(argv[i], "--quiet") == 0)
            quiet = 1;
        else {
            fprintf(stderr, "usage: %s [--port N] [--lifetime S] [--offset N] [--exception FC:CODE] [--quiet]\n",
                    argv[0]);
            return 2;
        }
    }
    signal(SIGTERM, onSignal);
    signal(SIGINT, onSignal);
    signal(SIGPIPE, SIG_IGN);

    modbus_t* ctx = modbus_new_tcp("127.0.0.1", port);
    modbus_mapping_t* map = ctx ? modbus_mapping_new(tableSize, tableSize, tableSize, tableSize) : NULL;
    if (map == NULL) {
        fprintf(stderr, "modbus setup failed: %s\n", modbus_strerror(errno));
        return 1;
    }
    for (int a = 0; a < tableSize; ++a) {
        map->tab_registers[a] = (uint16_t)(3 * a + 1 + offset);
        map->tab_input_registers[a] = (uint16_t)(0x8000 + a + offset);
        map->tab_bits[a] = a % 3 == 0;
        map->tab_input_bits[a] = a % 2 == 1;
    }
    const int server = modbus_tcp_listen(ctx, 8);
    if (server < 0) {
        fprintf(stderr, "listen failed: %s\n", modbus_strerror(errno));
        return 1;
    }
    struct sockaddr_in bound;
    socklen_t boundLength = sizeof bound;
    getsockname(server, (struct sockaddr*)&bound, &boundLength);
    printf("PORT %d\n", ntohs(bound.sin_port));
    fflush(stdout);

    const int header = modbus_get_header_length(ctx);
    uint8_t query[MODBUS_TCP_MAX_ADU_LENGTH];
    fd_set clients;
    FD_ZERO(&clients);
    FD_SET(server, &clients);
    int maxFd = server;
    const double end = now() + lifetime;
    while (!stopRequested && now() < end) {
        fd_set ready = clients;
        struct timeval tick = {0, 100000};
        if (select(maxFd + 1, &ready, NULL, NULL, &tick) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (int fd = 0; fd <= maxFd; ++fd) {
            if (!FD_ISSET(fd, &ready))
                continue;
            if (fd == server) {
                const int client = accept(server, NULL, NULL);
                if (client >= 0 && client < FD_SETSIZE) {
                    FD_SET(client, &clients);
                    if (client > maxFd)
                        maxFd = client;
                } else if (client >= 0) {
                    close(client);
                }
                continue;
            }
            modbus_set_socket(ctx, fd);
            const int length = modbus_receive(ctx, query);
            if (length > 0) {
                const int function = query[header];
                if (function == exceptionFunction) {
                    modbus_reply_exception(ctx, query, exceptionCode);
                } else {
                    modbus_reply(ctx, query, length, map);
                    const int address = word(query + header + 1);
                    if (!quiet && (function == 5 || function == 6 || function == 16) && address < tableSize)
                        reportWrite(query, header);
                }
            } else if (length < 0) {
                close(fd);
                FD_CLR(fd, &clients);
            }
        }
    }
    close(server);
    modbus_mapping_free(map);
    modbus_free(ctx);
    return 0;
}
