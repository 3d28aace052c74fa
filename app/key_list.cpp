// Key box rows, as data.
#include "key_list.h"

#include <string>

namespace {

// KeyCodeOfEntry parses the text of the chosen row, so each row needs an "=" and a ";" after it.
// In "vk_Back      = $08; " the field is " $08", trimmed to "$08", and the "$" makes it
// hexadecimal: 8. Rows without "$" are decimal, so "VK_LWIN = 91;" means 0x5B, not the $91 of
// vk_Scroll. Spaces before "=" and after ";" play no part.
constexpr std::u16string_view kBuiltInRows[] = {
    u"vk_LButton   = $01;",  u"vk_RButton   = $02;", u"vk_Cancel    = $03;",  u"vk_MButton   = $04;",
    u"vk_Back      = $08; ", u"vk_Tab       = $09;", u"vk_Clear     = $0C;",  u"vk_Return    = $0D;",
    u"vk_Shift     = $10;",  u"vk_Control   = $11;", u"vk_Menu      = $12;",  u"vk_Pause     = $13;",
    u"vk_Capital   = $14; ", u"vk_Escape    = $1B;", u"vk_Space     = $20;",  u"vk_Prior     = $21;",
    u"vk_Next      = $22;",  u"vk_End       = $23;", u"vk_Home      = $24;",  u"vk_Left      = $25;",
    u"vk_Up        = $26; ", u"vk_Right     = $27;", u"vk_Down      = $28; ", u"vk_Select    = $29;",
    u"vk_Print     = $2A;",  u"vk_Execute   = $2B;", u"vk_SnapShot  = $2C;",  u"vk_Copy      = $2C;",
    u"vk_Insert    = $2D;",  u"vk_Delete    = $2E;", u"vk_Help      = $2F;",  u"vk_NumPad0   = $60;",
    u"vk_NumPad1   = $61;",  u"vk_NumPad2   = $62;", u"vk_NumPad3   = $63;",  u"vk_NumPad4   = $64;",
    u"vk_NumPad5   = $65;",  u"vk_NumPad6   = $66;", u"vk_NumPad7   = $67;",  u"vk_NumPad8   = $68;",
    u"vk_NumPad9   = $69;",  u"vk_Multiply  = $6A;", u"vk_Add       = $6B;",  u"vk_Separator = $6C;",
    u"vk_Subtract  = $6D;",  u"vk_Decimal   = $6E;", u"vk_Divide    = $6F;",  u"vk_F1        = $70;",
    u"vk_F2        = $71;",  u"vk_F3        = $72;", u"vk_F4        = $73;",  u"vk_F5        = $74;",
    u"vk_F6        = $75;",  u"vk_F7        = $76;", u"vk_F8        = $77;",  u"vk_F9        = $78;",
    u"vk_F10       = $79;",  u"vk_F11       = $7A;", u"vk_F12       = $7B;",  u"vk_F13       = $7C;",
    u"vk_F14       = $7D;",  u"vk_F15       = $7E;", u"vk_F16       = $7F;",  u"vk_F17       = $80;",
    u"vk_F18       = $81;",  u"vk_F19       = $82;", u"vk_F20       = $83;",  u"vk_F21       = $84;",
    u"vk_F22       = $85;",  u"vk_F23       = $86;", u"vk_F24       = $87;",  u"vk_NumLock   = $90;",
    u"vk_Scroll    = $91;",  u"VK_LWIN = 91;",       u"VK_RWIN = 92;",        u"VK_APPS = 93;",
    u"VK_LSHIFT = 160;",     u"VK_RSHIFT = 161;",    u"VK_LCONTROL = 162;",   u"VK_RCONTROL = 163;",
    u"VK_LMENU = 164;",      u"VK_RMENU = 165;",     u"VK_PROCESSKEY = 229;", u"VK_ATTN = 246;",
    u"VK_CRSEL = 247;",      u"VK_EXSEL = 248;",     u"VK_EREOF = 249;",      u"VK_PLAY = 250;",
    u"VK_ZOOM = 251;",       u"VK_NONAME = 252;",    u"VK_PA1 = 253;",        u"VK_OEM_CLEAR = 254;",
};

// The character's own code serves as the virtual-key code, which holds only for capital letters
// and digits: 'A' gives 65, but 'a' would give 97, the code of vk_NumPad1 ($61). The number is
// decimal, so it carries no "$".
std::u16string RowFor(char16_t c) {
    const std::string code = std::to_string(static_cast<int>(c));
    // std::to_string yields ASCII digits here, so widening them one char at a time is exact.
    return u"vk_" + std::u16string(1, c) + u"=" + std::u16string(code.begin(), code.end()) + u";";
}

} // namespace

// The span covers a static array of literals, so it stays valid for the whole run.
std::span<const std::u16string_view> BuiltInKeyRows() {
    return kBuiltInRows;
}

// FormCreate appends these 26 + 10 = 36 rows after the design's items, in this order.
std::vector<std::u16string> LetterAndDigitKeyRows() {
    std::vector<std::u16string> rows;
    for (char16_t c = u'A'; c <= u'Z'; ++c)
        rows.push_back(RowFor(c));
    for (char16_t c = u'0'; c <= u'9'; ++c)
        rows.push_back(RowFor(c));
    return rows;
}
