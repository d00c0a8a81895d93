// Key presses in the window as DOS key codes.
#include "host/screen/dos_keys.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

KeyPress key(KeyName name, int number = 0)
{
    KeyPress press;
    press.name = name;
    press.number = number;
    return press;
}

KeyPress withShift(KeyPress press)
{
    press.shift = true;
    return press;
}

KeyPress withControl(KeyPress press)
{
    press.control = true;
    return press;
}

KeyPress withAlt(KeyPress press)
{
    press.alt = true;
    return press;
}

KeyPress withNumLock(KeyPress press)
{
    press.numLock = true;
    return press;
}

std::vector<int> codesOf(const KeyPress& press)
{
    DosKey dos = dosKeyFor(press);
    return std::vector<int>(dos.codes, dos.codes + dos.count);
}

struct Case {
    const char* what;
    KeyPress press;
    std::vector<int> codes;
};

void expectCodes(const std::vector<Case>& cases)
{
    for (const Case& c : cases)
        EXPECT_EQ(codesOf(c.press), c.codes) << c.what;
}

// A press and whether a yes-or-no question about it is answered yes.
struct FlagCase {
    const char* what;
    KeyPress press;
    bool yes;
};

template <typename Question>
void expectAnswers(const std::vector<FlagCase>& cases, Question question)
{
    for (const FlagCase& c : cases)
        EXPECT_EQ(question(c.press), c.yes) << c.what;
}

}  // namespace

TEST(DosKeys, KeysWithACharacterAndKeysWithAScanCode)
{
    expectCodes({
        {"Enter", key(KeyName::Enter), {13}},
        {"Escape", key(KeyName::Escape), {27}},
        {"Backspace", key(KeyName::Backspace), {8}},
        {"Tab", key(KeyName::Tab), {9}},
        {"Shift-Tab", withShift(key(KeyName::Tab)), {0, 15}},
        {"Up", key(KeyName::Up), {0, 72}},
        {"Down", key(KeyName::Down), {0, 80}},
        {"Left", key(KeyName::Left), {0, 75}},
        {"Right", key(KeyName::Right), {0, 77}},
        {"Home", key(KeyName::Home), {0, 71}},
        {"End", key(KeyName::End), {0, 79}},
        {"Page Up", key(KeyName::PageUp), {0, 73}},
        {"Page Down", key(KeyName::PageDown), {0, 81}},
        {"Insert", key(KeyName::Insert), {0, 82}},
        {"Delete", key(KeyName::Delete), {0, 83}},
        {"F1", key(KeyName::Function, 1), {0, 59}},
        {"F10", key(KeyName::Function, 10), {0, 68}},
        {"F11", key(KeyName::Function, 11), {}},
        {"Ctrl-C", withControl(key(KeyName::Letter, 'c')), {3}},
        {"Ctrl-A", withControl(key(KeyName::Letter, 'a')), {1}},
        {"Ctrl-Z", withControl(key(KeyName::Letter, 'z')), {26}},
        // Plain letters and other printable keys arrive as typed text.
        {"n", key(KeyName::Letter, 'n'), {}},
        {"[", key(KeyName::LeftBracket), {}},
        {"a shift key", withShift(key(KeyName::Other)), {}},
    });
}

TEST(DosKeys, ModifiersGiveTheirOwnCodes)
{
    expectCodes({
        {"Ctrl-Left", withControl(key(KeyName::Left)), {0, 115}},
        {"Ctrl-Right", withControl(key(KeyName::Right)), {0, 116}},
        {"Ctrl-keypad 4", withControl(key(KeyName::KeypadDigit, 4)), {0, 115}},
        {"Shift-F1", withShift(key(KeyName::Function, 1)), {0, 84}},
        {"Shift-F10", withShift(key(KeyName::Function, 10)), {0, 93}},
        {"Ctrl-F1", withControl(key(KeyName::Function, 1)), {0, 94}},
        {"Ctrl-F10", withControl(key(KeyName::Function, 10)), {0, 103}},
        {"Alt-F1", withAlt(key(KeyName::Function, 1)), {0, 104}},
        {"Alt-F10", withAlt(key(KeyName::Function, 10)), {0, 113}},
        {"Alt-A", withAlt(key(KeyName::Letter, 'a')), {0, 30}},
        {"Alt-M", withAlt(key(KeyName::Letter, 'm')), {0, 50}},
        {"Alt-N", withAlt(key(KeyName::Letter, 'n')), {0, 49}},
        {"Alt-Q", withAlt(key(KeyName::Letter, 'q')), {0, 16}},
        {"Alt-Z", withAlt(key(KeyName::Letter, 'z')), {0, 44}},
        {"Ctrl-[", withControl(key(KeyName::LeftBracket)), {27}},
    });
}

TEST(DosKeys, TheTextOfAKeyIsDroppedOnlyWhenCtrlOrAltGaveCodes)
{
    expectAnswers(
        {
            {"Alt-N", withAlt(key(KeyName::Letter, 'n')), true},
            {"Ctrl-[", withControl(key(KeyName::LeftBracket)), true},
            {"n", key(KeyName::Letter, 'n'), false},
            {"Shift-N", withShift(key(KeyName::Letter, 'n')), false},
            {"Alt with a key without codes", withAlt(key(KeyName::Other)), false},
        },
        [](const KeyPress& press) { return takesTheKeysText(press, dosKeyFor(press)); });
}

TEST(DosKeys, AltEnterSwitchesTheFullScreenAndNothingElseDoes)
{
    expectAnswers(
        {
            {"Alt-Enter", withAlt(key(KeyName::Enter)), true},
            {"Alt-Shift-Enter", withShift(withAlt(key(KeyName::Enter))), true},
            {"Enter", key(KeyName::Enter), false},
            {"Ctrl-Alt-Enter", withControl(withAlt(key(KeyName::Enter))), false},
            {"Alt-Escape", withAlt(key(KeyName::Escape)), false},
            {"Alt-M", withAlt(key(KeyName::Letter, 'm')), false},
        },
        switchesFullScreen);
}

TEST(DosKeys, KeypadGivesCursorKeysWithoutNumLock)
{
    expectCodes({
        {"keypad 8", key(KeyName::KeypadDigit, 8), {0, 72}},
        {"keypad 2", key(KeyName::KeypadDigit, 2), {0, 80}},
        {"keypad 4", key(KeyName::KeypadDigit, 4), {0, 75}},
        {"keypad 6", key(KeyName::KeypadDigit, 6), {0, 77}},
        {"keypad 7", key(KeyName::KeypadDigit, 7), {0, 71}},
        {"keypad 1", key(KeyName::KeypadDigit, 1), {0, 79}},
        {"keypad 9", key(KeyName::KeypadDigit, 9), {0, 73}},
        {"keypad 3", key(KeyName::KeypadDigit, 3), {0, 81}},
        {"keypad 0", key(KeyName::KeypadDigit, 0), {0, 82}},
        {"keypad .", key(KeyName::KeypadPeriod), {0, 83}},
        {"keypad 5", key(KeyName::KeypadDigit, 5), {}},
        {"keypad 8, Num Lock", withNumLock(key(KeyName::KeypadDigit, 8)), {}},
        {"Up, Num Lock", withNumLock(key(KeyName::Up)), {0, 72}},
    });
}

TEST(DosKeys, TypedTextGivesItsAsciiCodes)
{
    EXPECT_EQ(dosCodesForText("n"), "n");
    EXPECT_EQ(dosCodesForText("HPKM"), "HPKM");
    EXPECT_EQ(dosCodesForText("\xc3\xa9x"), "x");  // non-ASCII letters give nothing
}
