// The DOS keyboard codes of key presses in the window. A key with a character gives
// that code, one without gives 0 and then its scan code, as the DOS console read does.
// Works on plain key names and modifier flags, so it needs no window system.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Keys as the window reports them, by what they are rather than by any library's numbers.
enum class KeyName : uint8_t {
    Other,
    Enter,
    Escape,
    Backspace,
    Tab,
    Up,
    Down,
    Left,
    Right,
    Home,
    End,
    PageUp,
    PageDown,
    Insert,
    Delete,
    Function,     // F1..F10: number 1..10
    Letter,       // a..z: number is the lower-case letter
    LeftBracket,  // [
    KeypadDigit,  // number 0..9
    KeypadPeriod,
};

struct KeyPress {
    KeyName name = KeyName::Other;
    int number = 0;
    bool shift = false;
    bool control = false;
    bool alt = false;
    bool numLock = false;
};

// The codes of one key press: count 0 for keys that give nothing here (printable keys
// without Ctrl or Alt arrive as typed text instead).
struct DosKey {
    int count = 0;
    uint8_t codes[2] = {0, 0};
};

DosKey dosKeyFor(const KeyPress& press);
// True when the codes of a press with Ctrl or Alt stand for the key, so that any text
// the window reports for the same press (Alt-n as "n") must not be taken as well.
bool takesTheKeysText(const KeyPress& press, const DosKey& key);
// True for Alt+Enter, which switches between the window and the full screen and is
// no key for the program.
bool switchesFullScreen(const KeyPress& press);
// The codes of typed text: every printable ASCII character, others are dropped.
std::string dosCodesForText(std::string_view utf8);
