/* A sound device that misbehaves on purpose, for the suites' table of faulty devices: an ALSA
 * external I/O plugin that a HOME's .asoundrc makes the default device, by its own pcm_type
 * with the path of this library:
 *
 *     pcm_type.verrimot_faulty { lib "/path/to/libasound_module_pcm_verrimot_faulty.so" }
 *     pcm.!default { type verrimot_faulty mode "never-drains" log "/path/to/device.log" }
 *
 * Each opening of the device, its first write taken and each write failed is a line of the log
 * ("open", "write FRAMES SUM" with the sum of the bytes it took, "write failed"), so that a
 * test can tell that the program met the fault, and what it played.
 *
 * It stands for the devices that PipeWire cannot be made to play as, in the ways ALSA lets a
 * device fail a program that plays through it:
 *  - "never-drains": takes every sample at once and never says that any of them has played (a
 *    device whose clock stopped, a headset gone mid-stream): its delay never falls, its drain
 *    never returns, and neither does its close;
 *  - "blocks-in-open": the open never returns (a sound server that accepted the connection and
 *    never answers);
 *  - "fails-every-write": opens and takes the format, but every write fails with an I/O error
 *    (a device unplugged after it was opened). */
#include <alsa/asoundlib.h>
#include <alsa/pcm_external.h>

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/eventfd.h>
#include <unistd.h>

enum mode { NEVER_DRAINS, BLOCKS_IN_OPEN, FAILS_EVERY_WRITE };

struct faulty {
    snd_pcm_ioplug_t io;
    enum mode mode;
    int ready; /* an eventfd that is always readable: the device always has room */
    snd_pcm_uframes_t taken;
    int opened; /* only an open device holds on to the program in its close */
    char *log;
};

static void note(const char *log, const char *what) {
    FILE *file = log ? fopen(log, "a") : NULL;
    if (file != NULL) {
        fprintf(file, "%s\n", what);
        fclose(file);
    }
}

static void block_for_ever(void) {
    for (;;) {
        pause();
    }
}

static int faulty_start(snd_pcm_ioplug_t *io) {
    (void)io;
    return 0;
}

static int faulty_stop(snd_pcm_ioplug_t *io) {
    (void)io;
    return 0;
}

/* Every sample written is taken at once: the hardware pointer is always the application's. */
static snd_pcm_sframes_t faulty_pointer(snd_pcm_ioplug_t *io) {
    struct faulty *device = io->private_data;
    return (snd_pcm_sframes_t)(device->taken % io->buffer_size);
}

static snd_pcm_sframes_t faulty_transfer(snd_pcm_ioplug_t *io, const snd_pcm_channel_area_t *areas,
                                         snd_pcm_uframes_t offset, snd_pcm_uframes_t size) {
    struct faulty *device = io->private_data;
    if (device->mode == FAILS_EVERY_WRITE) {
        note(device->log, "write failed");
        return -EIO;
    }
    if (device->taken == 0) {
        /* The frames and the sum of the bytes of the first write: the samples it was given. */
        const snd_pcm_channel_area_t *area = &areas[0];
        const unsigned char *bytes = (const unsigned char *)area->addr + (area->first +
                                     area->step * offset) / 8;
        size_t length = snd_pcm_frames_to_bytes(io->pcm, (snd_pcm_sframes_t)size);
        unsigned long sum = 0;
        for (size_t i = 0; i < length; i++) {
            sum += bytes[i];
        }
        char line[64];
        snprintf(line, sizeof line, "write %lu %lu", (unsigned long)size, sum);
        note(device->log, line);
    }
    device->taken += size;
    return (snd_pcm_sframes_t)size;
}

/* None of what was taken has played. */
static int faulty_delay(snd_pcm_ioplug_t *io, snd_pcm_sframes_t *delay) {
    struct faulty *device = io->private_data;
    *delay = (snd_pcm_sframes_t)(device->taken < io->buffer_size ? device->taken
                                                                 : io->buffer_size);
    return 0;
}

static int faulty_drain(snd_pcm_ioplug_t *io) {
    (void)io;
    block_for_ever();
    return 0;
}

static int faulty_poll_revents(snd_pcm_ioplug_t *io, struct pollfd *pfd, unsigned int nfds,
                               unsigned short *revents) {
    (void)io;
    *revents = nfds > 0 && (pfd[0].revents & POLLIN) ? POLLOUT : 0;
    return 0;
}

static int faulty_close(snd_pcm_ioplug_t *io) {
    struct faulty *device = io->private_data;
    if (device->opened && device->mode == NEVER_DRAINS) {
        block_for_ever();
    }
    close(device->ready);
    free(device->log);
    free(device);
    return 0;
}

static const snd_pcm_ioplug_callback_t callbacks = {
    .start = faulty_start,
    .stop = faulty_stop,
    .pointer = faulty_pointer,
    .transfer = faulty_transfer,
    .delay = faulty_delay,
    .drain = faulty_drain,
    .poll_revents = faulty_poll_revents,
    .close = faulty_close,
};

static int mode_named(const char *name, enum mode *mode) {
    static const struct {
        const char *name;
        enum mode mode;
    } modes[] = {{"never-drains", NEVER_DRAINS},
                 {"blocks-in-open", BLOCKS_IN_OPEN},
                 {"fails-every-write", FAILS_EVERY_WRITE}};
    for (size_t i = 0; i < sizeof modes / sizeof modes[0]; i++) {
        if (strcmp(name, modes[i].name) == 0) {
            *mode = modes[i].mode;
            return 0;
        }
    }
    return -EINVAL;
}

/* What a sound card takes: interleaved frames of the usual formats, channels and rates. */
static int constrain(snd_pcm_ioplug_t *io) {
    static const unsigned int access[] = {SND_PCM_ACCESS_RW_INTERLEAVED};
    static const unsigned int formats[] = {SND_PCM_FORMAT_U8, SND_PCM_FORMAT_S16_LE,
                                           SND_PCM_FORMAT_S24_3LE, SND_PCM_FORMAT_S32_LE};
    int err;
    if ((err = snd_pcm_ioplug_set_param_list(io, SND_PCM_IOPLUG_HW_ACCESS, 1, access)) < 0 ||
        (err = snd_pcm_ioplug_set_param_list(io, SND_PCM_IOPLUG_HW_FORMAT, 4, formats)) < 0 ||
        (err = snd_pcm_ioplug_set_param_minmax(io, SND_PCM_IOPLUG_HW_CHANNELS, 1, 8)) < 0 ||
        (err = snd_pcm_ioplug_set_param_minmax(io, SND_PCM_IOPLUG_HW_RATE, 8000, 192000)) < 0 ||
        (err = snd_pcm_ioplug_set_param_minmax(io, SND_PCM_IOPLUG_HW_PERIOD_BYTES, 64,
                                               64 * 1024)) < 0 ||
        (err = snd_pcm_ioplug_set_param_minmax(io, SND_PCM_IOPLUG_HW_PERIODS, 2, 64)) < 0 ||
        (err = snd_pcm_ioplug_set_param_minmax(io, SND_PCM_IOPLUG_HW_BUFFER_BYTES, 128,
                                               1024 * 1024)) < 0) {
        return err;
    }
    return 0;
}

SND_PCM_PLUGIN_DEFINE_FUNC(verrimot_faulty) {
    (void)root;
    const char *wanted = "never-drains";
    const char *log = NULL;
    snd_config_iterator_t i, next;
    snd_config_for_each(i, next, conf) {
        snd_config_t *entry = snd_config_iterator_entry(i);
        const char *id;
        if (snd_config_get_id(entry, &id) < 0) {
            continue;
        }
        if ((strcmp(id, "mode") == 0 && snd_config_get_string(entry, &wanted) < 0) ||
            (strcmp(id, "log") == 0 && snd_config_get_string(entry, &log) < 0)) {
            return -EINVAL;
        }
    }
    enum mode fault;
    if (stream != SND_PCM_STREAM_PLAYBACK || mode_named(wanted, &fault) < 0) {
        return -EINVAL;
    }
    note(log, "open");
    if (fault == BLOCKS_IN_OPEN) {
        block_for_ever();
    }
    struct faulty *device = calloc(1, sizeof *device);
    if (device == NULL) {
        return -ENOMEM;
    }
    device->mode = fault;
    device->log = log ? strdup(log) : NULL;
    device->ready = eventfd(1, EFD_CLOEXEC | EFD_NONBLOCK);
    device->io.version = SND_PCM_IOPLUG_VERSION;
    device->io.name = "Verrimot's faulty test device";
    device->io.callback = &callbacks;
    device->io.private_data = device;
    device->io.poll_fd = device->ready;
    device->io.poll_events = POLLIN;
    int err = snd_pcm_ioplug_create(&device->io, name, stream, mode);
    if (err < 0) {
        close(device->ready);
        free(device->log);
        free(device);
        return err;
    }
    err = constrain(&device->io);
    if (err < 0) {
        snd_pcm_ioplug_delete(&device->io);
        return err;
    }
    device->opened = 1;
    *pcmp = device->io.pcm;
    return 0;
}

SND_PCM_PLUGIN_SYMBOL(verrimot_faulty);
