/* Counts the guest instructions that qemu-user runs: a TCG plugin for the
 * cross builds, whose instructions per byte stand beside callgrind's count
 * of the native build. Each translated block adds its length to the count
 * whenever it runs. At exit the count is written to the file that the
 * argument out=PATH names, else to qemu's log (-d plugin).
 *
 * Debian's qemu ships no qemu-plugin.h, so the few functions used are
 * declared here as qemu 7.2 defines them (plugin interface version 1).
 *
 * cc -shared -fPIC -O2 -o libqemu_instructions.so bench/qemu_instructions.c
 * qemu-aarch64 -plugin ./libqemu_instructions.so,out=count PROGRAM ...
 */
#include <inttypes.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#define EXPORTED __attribute__((visibility("default")))

typedef uint64_t qemu_plugin_id_t;
typedef struct qemu_info_t qemu_info_t; /* not read here */
struct qemu_plugin_tb;

enum qemu_plugin_cb_flags { QEMU_PLUGIN_CB_NO_REGS, QEMU_PLUGIN_CB_R_REGS, QEMU_PLUGIN_CB_RW_REGS };

typedef void (*qemu_plugin_vcpu_tb_trans_cb_t)(qemu_plugin_id_t id, struct qemu_plugin_tb* tb);
typedef void (*qemu_plugin_vcpu_udata_cb_t)(unsigned int vcpu_index, void* userdata);
typedef void (*qemu_plugin_udata_cb_t)(qemu_plugin_id_t id, void* userdata);

void qemu_plugin_register_vcpu_tb_trans_cb(qemu_plugin_id_t id, qemu_plugin_vcpu_tb_trans_cb_t cb);
void qemu_plugin_register_vcpu_tb_exec_cb(struct qemu_plugin_tb* tb, qemu_plugin_vcpu_udata_cb_t cb,
                                          enum qemu_plugin_cb_flags flags, void* userdata);
size_t qemu_plugin_tb_n_insns(const struct qemu_plugin_tb* tb);
void qemu_plugin_register_atexit_cb(qemu_plugin_id_t id, qemu_plugin_udata_cb_t cb, void* userdata);
void qemu_plugin_outs(const char* string);

EXPORTED int qemu_plugin_version = 1;

static uint64_t instructions;
static char count_file[4096];

/* Atomic: each thread of the guest runs on a virtual processor of its own. */
static void block_ran(unsigned int vcpu_index, void* length)
{
    (void)vcpu_index;
    __atomic_fetch_add(&instructions, (uint64_t)(uintptr_t)length, __ATOMIC_RELAXED);
}

static void block_translated(qemu_plugin_id_t id, struct qemu_plugin_tb* tb)
{
    (void)id;
    qemu_plugin_register_vcpu_tb_exec_cb(tb, block_ran, QEMU_PLUGIN_CB_NO_REGS,
                                         (void*)(uintptr_t)qemu_plugin_tb_n_insns(tb));
}

static void guest_exited(qemu_plugin_id_t id, void* userdata)
{
    (void)id;
    (void)userdata;
    char line[64];
    snprintf(line, sizeof line, "%" PRIu64 "\n", __atomic_load_n(&instructions, __ATOMIC_RELAXED));
    FILE* out = count_file[0] != '\0' ? fopen(count_file, "w") : NULL;
    if (out == NULL) {
        qemu_plugin_outs(line);
        return;
    }
    fputs(line, out);
    fclose(out);
}

EXPORTED int qemu_plugin_install(qemu_plugin_id_t id, const qemu_info_t* info, int argc, char** argv)
{
    (void)info;
    for (int i = 0; i < argc; ++i) {
        if (strncmp(argv[i], "out=", 4) != 0 || strlen(argv[i] + 4) >= sizeof count_file) {
            fprintf(stderr, "qemu_instructions: unknown argument %s (out=PATH is the only one)\n", argv[i]);
            return -1;
        }
        strcpy(count_file, argv[i] + 4);
    }
    qemu_plugin_register_vcpu_tb_trans_cb(id, block_translated);
    qemu_plugin_register_atexit_cb(id, guest_exited, NULL);
    return 0;
}
