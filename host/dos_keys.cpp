#include "host/dos_keys.h"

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
        KeyName::Insert, KeyName::End, KeyName::Down,  KeyName::PageDown, KeyName::Left,
        KeyName::Other,  KeyName::Right, KeyName::Home, KeyName::Up,      KeyName::PageUp,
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

}  // namespace

DosKey dosKeyFor(const KeyPress& press)
{
    switch (press.name) {
    case KeyName::Enter: return plainCode(13);
    case KeyName::Escape: return plainCode(27);
    case KeyName::Backspace: return plainCode(8);
    case KeyName::Tab: return press.shift ? scanCode(15) : plainCode(9);
    case KeyName::Function:
        if (press.number >= 1 && press.number <= 10)
            return scanCode(58 + press.number);
        return DosKey{};
    case KeyName::Letter:
        // Control with a letter gives the control character (Ctrl-A 1 ... Ctrl-Z 26);
        // the window delivers no text for it.
        if (press.control && press.number >= 'a' && press.number <= 'z')
            return plainCode(static_cast<uint8_t>(press.number - 'a' + 1));
        return DosKey{};
    default: break;
    }
    int scan = cursorScanCode(keypadCursorKey(press));
    return scan ? scanCode(scan) : DosKey{};
}

std::string dosCodesForText(std::string_view utf8)
{
    std::string codes;
    for (char c : utf8)
        if (c >= 32 && c <= 126)
            codes.push_back(c);
    return codes;
}
