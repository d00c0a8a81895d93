#include "host/screen/dos_keys.h"

namespace {

DosKey plainCode(uint8_t code)
{
    DosKey key;
    key.count = 1;
    key.codes[0] = code;
    return key;
}

DosKey scanCode(int code)
{
    DosKey key;
    key.count = 2;
    key.codes[1] = static_cast<uint8_t>(code);
    return key;
}

// Scan codes of the cursor keys, also those printed on the keypad; 0 for other keys.
int cursorScanCode(KeyName name)
{
    switch (name) {
    case KeyName::Up: return 72;
    case KeyName::Down: return 80;
    case KeyName::Left: return 75;
    case KeyName::Right: return 77;
    case KeyName::Home: return 71;
    case KeyName::End: return 79;
    case KeyName::PageUp: return 73;
    case KeyName::PageDown: return 81;
    case KeyName::Insert: return 82;
    case KeyName::Delete: return 83;
    default: return 0;
    }
}

// The keypad without Num Lock: the cursor keys printed on it.
KeyName keypadCursorKey(const KeyPress& press)
{
    static constexpr KeyName kByDigit[10] = {
        KeyName::Insert, KeyName::End,   KeyName::Down, KeyName::PageDown, KeyName::Left,
        KeyName::Other,  KeyName::Right, KeyName::Home, KeyName::Up,       KeyName::PageUp,
    };
    bool keypad = press.name == KeyName::KeypadDigit || press.name == KeyName::KeypadPeriod;
    if (!keypad)
        return press.name;
    if (press.numLock)
        return KeyName::Other;  // the digits arrive as typed text
    if (press.name == KeyName::KeypadPeriod)
        return KeyName::Delete;
    if (press.number >= 0 && press.number <= 9)
        return kByDigit[press.number];
    return KeyName::Other;
}

// F1..F10: 59..68, with Shift 84..93, with Ctrl 94..103, with Alt 104..113 (Alt
// before Ctrl before Shift when several are held).
DosKey functionKey(const KeyPress& press)
{
    if (press.number < 1 || press.number > 10)
        return DosKey{};
    int base = press.alt ? 103 : press.control ? 93 : press.shift ? 83 : 58;
    return scanCode(base + press.number);
}

// Alt with a letter gives the letter's scan code, Control the control character
// (Ctrl-A 1 ... Ctrl-Z 26); the plain letter arrives as typed text.
DosKey letterKey(const KeyPress& press)
{
    static constexpr uint8_t kLetterScanCodes[26] = {
        30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
        49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44,
    };
    if (press.number < 'a' || press.number > 'z')
        return DosKey{};
    size_t letter = static_cast<size_t>(press.number - 'a');
    if (press.alt)
        return scanCode(kLetterScanCodes[letter]);
    if (press.control)
        return plainCode(static_cast<uint8_t>(letter + 1));
    return DosKey{};
}

DosKey cursorKey(const KeyPress& press)
{
    KeyName name = keypadCursorKey(press);
    if (press.control && name == KeyName::Left)
        return scanCode(115);
    if (press.control && name == KeyName::Right)
        return scanCode(116);
    int scan = cursorScanCode(name);
    return scan ? scanCode(scan) : DosKey{};
}

}  // namespace

DosKey dosKeyFor(const KeyPress& press)
{
    switch (press.name) {
    case KeyName::Enter: return plainCode(13);
    case KeyName::Escape: return plainCode(27);
    case KeyName::Backspace: return plainCode(8);
    case KeyName::Tab: return press.shift ? scanCode(15) : plainCode(9);
    case KeyName::Function: return functionKey(press);
    case KeyName::Letter: return letterKey(press);
    case KeyName::LeftBracket: return press.control ? plainCode(27) : DosKey{};  // Ctrl-[ is Escape
    default: return cursorKey(press);
    }
}

bool takesTheKeysText(const KeyPress& press, const DosKey& key)
{
    return key.count > 0 && (press.alt || press.control);
}

bool switchesFullScreen(const KeyPress& press)
{
    return press.name == KeyName::Enter && press.alt && !press.control;
}

std::string dosCodesForText(std::string_view utf8)
{
    std::string codes;
    for (char c : utf8)
        if (c >= 32 && c <= 126)
            codes.push_back(c);
    return codes;
}
