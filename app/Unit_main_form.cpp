// The main window's design-time description: every component with its place, size, text and settings.
#include "Unit_main.h"

#include "key_list.h"

// The skin of the form, embedded from res/skins when the program is built.
std::string_view GoodSkinData();

namespace {

// Red sits in the lowest byte, as in TColor: 0x80 of red with no green or blue. Read as RRGGBB it
// would be navy.
constexpr uint32_t kMaroon = 0x000080;

constexpr FontDesign kFormFont{u"宋体", 16, kDefaultColor, false};
constexpr FontDesign kLinkFont{u"宋体", 16, kMaroon, true};

} // namespace

// Both statics are built on the first call, so BuiltInKeyRows and GoodSkinData run then and not at
// program load; later calls return the same object.
const FormDesign& FormMainDesign() {
    // TForm_main's constructor looks its components up by these names, so a rename or a change of
    // kind has to be made there too. The timer starts disabled, and btn1 starts with the caption
    // btn1Click sets for a stopped timer; the two must agree. At 1000 ms a tick is one second, so
    // the 10 in edt1 fires on ticks 10, 20 and 30.
    static const ComponentDesign components[] = {
        {.kind = ComponentKind::Label,
         .name = "lbl1",
         .left = 52,
         .top = 24,
         .width = 32,
         .height = 16,
         .text = u"每隔",
         .focusControl = "edt1"},
        {.kind = ComponentKind::Label,
         .name = "lbl2",
         .left = 184,
         .top = 24,
         .width = 80,
         .height = 16,
         .text = u"秒执行一次",
         .focusControl = "edt1"},
        {.kind = ComponentKind::Label,
         .name = "lbl3",
         .left = 52,
         .top = 71,
         .width = 32,
         .height = 16,
         .text = u"按键",
         .focusControl = "cbb1"},
        {.kind = ComponentKind::Label,
         .name = "lbl4",
         .left = 8,
         .top = 155,
         .width = 256,
         .height = 16,
         .text = u"橙枫纸鸢软件工作室，专业定制软件"},
        {.kind = ComponentKind::Label,
         .name = "lbl5",
         .left = 12,
         .top = 184,
         .width = 240,
         .height = 16,
         .text = u"到橙枫纸鸢官网下载更多好用软件",
         .font = &kLinkFont,
         .handCursor = true},
        {.kind = ComponentKind::SpinEdit,
         .name = "edt1",
         .left = 108,
         .top = 19,
         .width = 65,
         .height = 26,
         .text = u"10",
         .tabOrder = 0},
        {.kind = ComponentKind::ComboBox,
         .name = "cbb1",
         .left = 96,
         .top = 68,
         .width = 171,
         .height = 24,
         .tabOrder = 1,
         .items = BuiltInKeyRows()},
        {.kind = ComponentKind::Button,
         .name = "btn1",
         .left = 88,
         .top = 108,
         .width = 105,
         .height = 41,
         .text = u"开始执行",
         .tabOrder = 2},
        {.kind = ComponentKind::SkinData,
         .name = "SkinData1",
         .enabled = true,
         .disableTag = 99,
         .data = GoodSkinData()},
        {.kind = ComponentKind::Timer, .name = "tmr1", .interval = 1000, .enabled = false},
    };
    // The client area has to hold the outermost edges: cbb1 ends at 96 + 171 = 267 of 275 across,
    // lbl5 at 184 + 16 = 200 of 214 down.
    static const FormDesign design{
        .name = "Form_main",
        .caption = u"橙枫纸鸢定时按键工具",
        .clientWidth = 275,
        .clientHeight = 214,
        .font = kFormFont,
        .components = components,
    };
    return design;
}
