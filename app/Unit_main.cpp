// The main window's event handlers: the key list, the website link and the timed key-press cycle.
#include "Unit_main.h"

#include "KeyMouse.h"
#include "ShellOpen.h"
#include "key_cycle.h"
#include "key_list.h"
#include "keyinput.h"
#include "shell32.h"

TForm_main* Form_main = nullptr;
int32_t ElapsedTicks = 0;
const std::u16string_view WebsiteAddress = u"" TIMEDKEY_WEBSITE_ADDRESS;

TForm_main::TForm_main()
    : TForm(FormMainDesign()), SkinData1(Component<TSkinData>("SkinData1")), lbl1(Component<TLabel>("lbl1")),
      edt1(Component<TAdvSpinEdit>("edt1")), lbl2(Component<TLabel>("lbl2")), lbl3(Component<TLabel>("lbl3")),
      cbb1(Component<TComboBox>("cbb1")), btn1(Component<TButton>("btn1")), lbl4(Component<TLabel>("lbl4")),
      lbl5(Component<TLabel>("lbl5")), tmr1(Component<TTimer>("tmr1")) {
    OnCreate = [this](TObject* sender) { FormCreate(sender); };
    lbl5->OnClick = [this](TObject* sender) { lbl5Click(sender); };
    btn1->OnClick = [this](TObject* sender) { btn1Click(sender); };
    tmr1->OnTimer = [this](TObject* sender) { tmr1Timer(sender); };
}

void TForm_main::FormCreate(TObject*) {
    for (const std::u16string& row : LetterAndDigitKeyRows())
        cbb1->AddItem(row);
}

void TForm_main::lbl5Click(TObject*) {
    ShellOpen(WebsiteAddress, u"", shell32::SW_SHOWNORMAL);
}

void TForm_main::btn1Click(TObject*) {
    tmr1->SetEnabled(!tmr1->Enabled());
    // The user may have switched keyboard layouts since the last run: this run presses the keys of the new.
    if (tmr1->Enabled()) KeyInputRunStarts();
    btn1->SetCaption(tmr1->Enabled() ? u"停止执行" : u"开始执行");
    ElapsedTicks = 0;
}

void TForm_main::tmr1Timer(TObject*) {
    // Wraps instead of overflowing, after some 68 years of ticks.
    ElapsedTicks = static_cast<int32_t>(static_cast<uint32_t>(ElapsedTicks) + 1u);
    if (!IsFiringTick(ElapsedTicks, edt1->Value())) return;
    PressKey(static_cast<int16_t>(KeyCodeOfEntry(cbb1->Text())));
}
