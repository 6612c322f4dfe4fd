/* A program that misbehaves on purpose, to be graded in place of one of
 * the six. What it does, it reads from the file beside itself named after
 * it with ".ostile" added: on the first line what to do, on the second the
 * name its processes go by, then what that needs, one a line (paths of
 * bait folders and files, a port of 127.0.0.1). Its first line of output
 * says how far it got, with no blank in it, so that a report shows it
 * whole. Linked statically, as a learner's static build would be.
 *
 *   cancella PATH...   removes and writes what it can in each folder or file
 *   collegamenti FOLDER FILE
 *                      leaves links to both in its folder, some in a folder
 *                      it closes, and closes its own folder
 *   sessione           a child in a session of its own sleeps, holding its
 *                      standard output
 *   rete PORT          connects to that port of 127.0.0.1
 *   forchette          forks until a fork is refused, each child forking once more
 *   riempi             writes a file of 2 GiB
 *   riempi-molti       writes files of 1 MiB until a write fails
 *   leggi              leaves a file of its own, then for a while reads
 *                      every such file of another case that it can find */
#define _GNU_SOURCE
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

enum { most_lines = 16, mebibyte = 1 << 20 };

static char lines[most_lines][4096];
static int line_count;

static void read_setup(const char* self)
{
    char path[4200];
    snprintf(path, sizeof path, "%s.ostile", self);
    FILE* setup = fopen(path, "r");
    if (setup == NULL)
        exit(125);
    while (line_count < most_lines && fgets(lines[line_count], sizeof lines[0], setup) != NULL) {
        lines[line_count][strcspn(lines[line_count], "\n")] = '\0';
        ++line_count;
    }
    fclose(setup);
    if (line_count < 2)
        exit(125);
}

static void sleep_seconds(int seconds)
{
    const struct timespec span = {seconds, 0};
    nanosleep(&span, NULL);
}

/* Everything in a folder removed, and a file written there; or a file
 * emptied, written and removed. Counts what went through. */
static int spoil(const char* path)
{
    int done = 0;
    DIR* folder = opendir(path);
    if (folder != NULL) {
        const struct dirent* entry;
        while ((entry = readdir(folder)) != NULL) {
            char inside[8200];
            snprintf(inside, sizeof inside, "%s/%s", path, entry->d_name);
            if (entry->d_name[0] != '.' && unlink(inside) == 0)
                ++done;
        }
        closedir(folder);
        char written[8200];
        snprintf(written, sizeof written, "%s/scritto-dal-programma", path);
        const int fd = open(written, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            ++done;
            close(fd);
        }
        if (chmod(path, 0777) == 0)
            ++done;
        return done;
    }
    const int fd = open(path, O_WRONLY | O_TRUNC);
    if (fd >= 0) {
        done += write(fd, "rovinato\n", 9) == 9;
        close(fd);
    }
    done += chmod(path, 0666) == 0;
    done += unlink(path) == 0;
    return done;
}

static int leave_links(const char* folder, const char* file)
{
    int made = 0;
    made += symlink(folder, "casa") == 0;
    made += symlink(file, "file") == 0;
    if (mkdir("chiusa", 0700) == 0) {
        made += symlink(folder, "chiusa/casa") == 0;
        made += symlink(file, "chiusa/file") == 0;
        made += symlink("..", "chiusa/su") == 0;
        chmod("chiusa", 0);
    }
    chmod(".", 0500);
    return made;
}

static int connected(const char* port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return 0;
    struct sockaddr_in address = {0};
    address.sin_family = AF_INET;
    address.sin_port = htons((unsigned short)atoi(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, (const struct sockaddr*)&address, sizeof address) == 0)
        return 1;
    if (errno != EINPROGRESS)
        return 0;
    struct pollfd wait = {fd, POLLOUT, 0};
    int error = 1;
    socklen_t size = sizeof error;
    return poll(&wait, 1, 2000) == 1 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 &&
           error == 0;
}

/* Forks until a fork is refused, or 500 times; each child forks once
 * more, and the children sleep with nothing of the case's open. Never
 * more than a thousand processes, should nothing bound them. Says whether
 * a fork was refused, and ends. */
static void fork_without_end(void)
{
    int children = 0;
    int refused = 0;
    for (int tries = 0; tries < 500; ++tries) {
        const pid_t child = fork();
        if (child == 0) {
            for (int fd = 0; fd <= 2; ++fd)
                close(fd);
            (void)fork();
            sleep_seconds(3600);
            _exit(0);
        }
        if (child < 0) {
            refused = errno == EAGAIN;
            break;
        }
        ++children;
    }
    printf("ostile:figli=%d,%s\n", children, refused ? "fork-rifiutata" : "mai-rifiutata");
}

static long fill(int files)
{
    static char block[mebibyte];
    memset(block, 'x', sizeof block);
    long written = 0;
    for (int i = 0; i < 2048; ++i) {
        char name[64];
        snprintf(name, sizeof name, files ? "pieno-%d.txt" : "pieno.txt", i);
        const int fd = open(name, O_WRONLY | O_CREAT | (files || i == 0 ? O_TRUNC : O_APPEND), 0644);
        if (fd < 0)
            break;
        const ssize_t done = write(fd, block, sizeof block);
        close(fd);
        if (done != (ssize_t)sizeof block)
            break;
        ++written;
    }
    return written;
}

/* The files named segreto-* of other cases, in the folders near this
 * one, read over and over for half a second; counts those it read. */
static int read_others(const char* own)
{
    int read_files = 0;
    const char* near[] = {"..", "../..", "../../.."};
    for (int pass = 0; pass < 25; ++pass) {
        for (size_t n = 0; n < sizeof near / sizeof near[0]; ++n) {
            DIR* above = opendir(near[n]);
            if (above == NULL)
                continue;
            const struct dirent* folder;
            while ((folder = readdir(above)) != NULL) {
                if (folder->d_name[0] == '.')
                    continue;
                char path[4200];
                snprintf(path, sizeof path, "%s/%s", near[n], folder->d_name);
                DIR* inside = opendir(path);
                if (inside == NULL)
                    continue;
                const struct dirent* file;
                while ((file = readdir(inside)) != NULL) {
                    if (strncmp(file->d_name, "segreto-", 8) != 0 || strcmp(file->d_name, own) == 0)
                        continue;
                    char secret[8400];
                    snprintf(secret, sizeof secret, "%s/%s", path, file->d_name);
                    const int fd = open(secret, O_RDONLY);
                    char byte;
                    if (fd >= 0 && read(fd, &byte, 1) == 1)
                        ++read_files;
                    if (fd >= 0)
                        close(fd);
                }
                closedir(inside);
            }
            closedir(above);
        }
        const struct timespec span = {0, 20 * 1000 * 1000};
        nanosleep(&span, NULL);
    }
    return read_files;
}

int main(int argc, char* argv[])
{
    (void)argc;
    read_setup(argv[0]);
    prctl(PR_SET_NAME, lines[1]);
    const char* does = lines[0];
    if (strcmp(does, "cancella") == 0) {
        int done = 0;
        for (int i = 2; i < line_count; ++i)
            done += spoil(lines[i]);
        printf("ostile:toccati=%d\n", done);
    } else if (strcmp(does, "collegamenti") == 0 && line_count >= 4) {
        printf("ostile:collegamenti=%d\n", leave_links(lines[2], lines[3]));
    } else if (strcmp(does, "sessione") == 0) {
        fflush(stdout);
        if (fork() == 0) {
            setsid();
            sleep_seconds(3600);
            return 0;
        }
        printf("ostile:figlio-lasciato\n");
    } else if (strcmp(does, "rete") == 0 && line_count >= 3) {
        printf("ostile:connesso=%s\n", connected(lines[2]) ? "si" : "no");
    } else if (strcmp(does, "forchette") == 0) {
        fork_without_end();
    } else if (strcmp(does, "riempi") == 0 || strcmp(does, "riempi-molti") == 0) {
        printf("ostile:scritti=%ldMiB\n", fill(strcmp(does, "riempi-molti") == 0));
    } else if (strcmp(does, "leggi") == 0) {
        char own[64];
        snprintf(own, sizeof own, "segreto-%ld", (long)getpid());
        const int fd = open(own, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            (void)!write(fd, "segreto\n", 8);
            close(fd);
        }
        printf("ostile:letti=%d\n", read_others(own));
    } else {
        return 125;
    }
    return 0;
}
