#pragma once

// The phone's raw window-system events. Only key events (type 4) are produced: one for
// every press, every release and every auto-repeat, carrying the old toolkit's 16-bit
// key code.
struct QWSEvent {
    enum Type { NoEvent = 0, Connected = 1, Mouse = 2, Focus = 3, Key = 4 };
    explicit QWSEvent(int t) : type(t) { }
    virtual ~QWSEvent() = default;
    int type;
};

struct QWSKeyEvent : QWSEvent {
    QWSKeyEvent() : QWSEvent(Key) { }
    struct {
        int window = 0;
        unsigned short unicode = 0;
        unsigned short keycode = 0;
        int modifiers = 0;
        bool is_press = false;
        bool is_auto_repeat = false;
    } simpleData;
};

// 16-bit code of a Qt 6 key: special keys 0x1000 | (key & 0xfff), printable keys their own.
int qwsKeyCode(int qtKey);
