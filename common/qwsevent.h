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

// The 16-bit code of a Qt 6 key, distinct for every key that has one (README "Keys"):
// - a character key: its character's code (a character beyond 16 bits has none);
// - the keys the old toolkit knew: their old codes, 0x1000 + the low byte for Qt's
//   0x010000xx (Escape 0x1000, Return 0x1004, Up 0x1013, F1 0x1030, ...) and 0x11xx / 0x12xx
//   for 0x010011xx / 0x010012xx (input-method and dead keys);
// - the keys Qt 6 numbers outside that range, in codes no character has (UTF-16 surrogates):
//   0xD9xx for 0x010001xx, 0xDAxx for 0x010100xx (Select 0xDA00), 0xDBxx for 0x010200xx,
//   0xDCxx for 0x011000xx (Context1 0xDC00, Context2 0xDC01, Call 0xDC04, Hangup 0xDC05,
//   Camera 0xDC20).
// 0 means no code: an unnamed key, Qt's Key_unknown. A code 0 matches no bound key.
int qwsKeyCode(int qtKey);

// The soft keys: the three buttons of a window's soft-key bar, left to right.
enum class SoftKey { None = -1, Left = 0, Middle = 1, Right = 2 };

// The keys that press a soft key in whichever window is active: Context1 and F1 the left
// one, Select and F2 the middle one, Context2 and F3 the right one. They never reach a
// window's qwsEvent, so no window can bind them.
SoftKey softKeyOf(int qtKey);
