// The two shared pictures the game draws into, and the bitmap rows that
// point at them.
#include "platform/shared_frames.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include "state.h"

bool SharedFrames::make(Display* display, Visual* visual, int depth) {
    for (int i = 0; i < 2; i++) {
        XShmSegmentInfo& segment = segments_[i];
        XImage* image = XShmCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, nullptr, &segment,
                                        FIELD_W, FIELD_H);
        if (!image) break;
        if (image->bits_per_pixel != 32 || image->bytes_per_line != FIELD_W * 4) {
            XDestroyImage(image);
            break;
        }
        segment.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(image->bytes_per_line) * FIELD_H, IPC_CREAT | 0600);
        void* memory = segment.shmid < 0 ? reinterpret_cast<void*>(-1) : shmat(segment.shmid, nullptr, 0);
        bool attached = false;
        if (memory != reinterpret_cast<void*>(-1)) {
            segment.shmaddr = image->data = static_cast<char*>(memory);
            segment.readOnly = False;
            attached = XShmAttach(display, &segment);
            if (attached) XSync(display, False);
        }
        if (segment.shmid >= 0) shmctl(segment.shmid, IPC_RMID, nullptr);  // gone once both sides let go
        if (!attached) {
            if (memory != reinterpret_cast<void*>(-1)) shmdt(memory);
            image->data = nullptr;
            XDestroyImage(image);
            break;
        }
        images_[i] = image;
    }
    if (!images_[1]) release(display, nullptr);
    return made();
}

void SharedMemoryFence::sent(Display* display) {
    request_ = NextRequest(display) - 1;
    XFlush(display);
}

bool SharedMemoryFence::done(Display* display) {
    // What came from the server since, read without waiting: the put's
    // completion (or any later answer) shows it has read the memory.
    if (request_ && LastKnownRequestProcessed(display) < request_) XEventsQueued(display, QueuedAfterReading);
    return !request_ || LastKnownRequestProcessed(display) >= request_;
}

void SharedMemoryFence::before_writing(Display* display) {
    if (!done(display)) XSync(display, False);
    request_ = 0;
}

void SharedFrames::point_at(BITMAP* bitmap, int which) const {
    char* rows = images_[which]->data;
    for (int y = 0; y < FIELD_H; y++) bitmap->line[y] = reinterpret_cast<unsigned char*>(rows + y * FIELD_W * 4);
}

void SharedFrames::draw_into(Display* display, BITMAP* bitmap) {
    // The picture shown last holds the last frame, so the next one drawn into
    // it draws only what changed since: it is taken again whenever the
    // server has read it already, as it has a frame's time later unless it
    // falls behind.
    if (last_shown_ >= 0) current_ = reading_[last_shown_].done(display) ? last_shown_ : 1 - last_shown_;
    reading_[current_].before_writing(display);
    point_at(bitmap, current_);
}

void SharedFrames::give_back(BITMAP* bitmap) {
    unsigned char* rows = static_cast<unsigned char*>(bitmap->dat);
    if (bitmap->line[0] == rows) return;
    for (int y = 0; y < FIELD_H; y++) bitmap->line[y] = rows + y * FIELD_W * 4;
    clear_to_color(bitmap, makecol(0, 0, 0));
}

void SharedFrames::sent(Display* display, int which) {
    reading_[which].sent(display);
    last_shown_ = which;
}

void SharedFrames::release(Display* display, BITMAP* bitmap) {
    if (bitmap && made()) give_back(bitmap);
    for (int i = 0; i < 2; i++) {
        if (!images_[i]) continue;
        XShmDetach(display, &segments_[i]);
        XSync(display, False);
        shmdt(segments_[i].shmaddr);
        images_[i]->data = nullptr;
        XDestroyImage(images_[i]);
    }
    *this = SharedFrames();
}
