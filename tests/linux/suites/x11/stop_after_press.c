/* A test instrument, preloaded into verrimot (LD_PRELOAD) by the x11 suite's press-held
 * scenario: XTest's fake button events passed on unchanged, and the process stopped (SIGSTOP)
 * right after its first press has reached the X server, so that a signal can be sent while the
 * button is held, which no signal sent from outside could otherwise be sure to hit. verrimot
 * queues its press on an XCB connection of its own and sends it with its release, so the press
 * is sent here, and a round trip made, before the stop. In C, so that it brings no C++ runtime
 * of its own into the program, which has its own linked in. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>

#include <X11/X.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>
#include <xcb/xproto.h>

typedef unsigned int (*SendRequest)(xcb_connection_t*, int, struct iovec*,
                                    const xcb_protocol_request_t*);

enum { fakeInput = 2 /* XTest's X_XTestFakeInput */, typeOffset = 4 };

static int isPress(struct iovec* vector, const xcb_protocol_request_t* request) {
    return request->ext != NULL && strcmp(request->ext->name, "XTEST") == 0 &&
           request->opcode == fakeInput &&
           ((const unsigned char*)vector[0].iov_base)[typeOffset] == ButtonPress;
}

unsigned int xcb_send_request(xcb_connection_t* connection, int flags, struct iovec* vector,
                              const xcb_protocol_request_t* request) {
    static int stopped = 0;
    SendRequest real = (SendRequest)dlsym(RTLD_NEXT, "xcb_send_request");
    /* Asked before the request is sent: XCB moves the vector's parts on as it copies them. */
    int press = !stopped && isPress(vector, request);
    unsigned int sequence = real(connection, flags, vector, request);
    if (press) {
        stopped = 1;
        free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), NULL));
        raise(SIGSTOP);
    }
    return sequence;
}
