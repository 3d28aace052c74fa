// The main window's handlers through the real form layer: the start/stop toggle, the tick rule, the key
// entry, the error report and the key list, with key presses recorded instead of sent.
#include "Unit_main.h"
#include "key_list.h"
#include "recording_system.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Each test gets a fresh application and form, and failures go to the fixture's two vectors
// instead of a message box. The tests share global state, namely Application, Form_main,
// ElapsedTicks and the call recorder, so SetUp has to put it back to a known start. Time is
// simulated: tests call the timer's handler directly through Tick and wait for no clock.
class MainFormTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The recorder outlives a single test; calls left in it would be counted by the next one.
        Recorded().Clear();
        // This must come first: constructing the owner makes Application usable for the lines
        // below, and resetting it leaves Application null.
        application.emplace();
        Application->TraceError = [this](std::string_view reason) { traced.emplace_back(reason); };
        Application->ShowErrorBox = [this](std::u16string_view text) {
            reports.emplace_back(text);
            if (whileReportOpen) whileReportOpen();
        };
        // The count is a global and not part of the form, so a new form alone would not clear it.
        ElapsedTicks = 0;
        Application->CreateForm(Form_main);
        // A plain copy of the global. Destroying the forms nulls Form_main but leaves this pointer
        // dangling, so a test that destroys them must go through the globals afterwards.
        form = Form_main;
    }
    // Harmless when a test has already reset the owner itself, since resetting an empty optional
    // does nothing.
    void TearDown() override { application.reset(); }

    void Click() { form->btn1->Click(); }
    // Delivers ticks as the timer would, and returns the ticks at which a key went down.
    std::vector<int> Tick(int count) {
        std::vector<int> pressed;
        for (int i = 0; i < count; ++i) {
            // A tick counts as pressed when the recorder grew during it, so several events from
            // one press still give one entry.
            const size_t before = RecordedKeyEvents().size();
            form->tmr1->Timer();
            // Read after the handler has run, so the number includes the current tick: the first
            // tick after a start is 1.
            if (RecordedKeyEvents().size() > before) pressed.push_back(ElapsedTicks);
        }
        return pressed;
    }
    // Keeps the codes of events whose flags are exactly 1, in recorded order, and skips the
    // others.
    std::vector<uint32_t> PressedKeys() {
        std::vector<uint32_t> keys;
        for (const User32Call& event : RecordedKeyEvents())
            if (event.flags == 1) keys.push_back(event.code);
        return keys;
    }

    std::optional<ApplicationOwner> application;
    TForm_main* form = nullptr;
    std::vector<std::u16string> reports;
    std::vector<std::string> traced;
    // Runs inside the error box hook, after the text is stored, and so stands in for whatever
    // happens while the box is open. Empty by default, hence the check before the call.
    std::function<void()> whileReportOpen;
};

TEST_F(MainFormTest, StartsStoppedWithTheDesignTimeSettings) {
    EXPECT_EQ(form->Caption(), u"橙枫纸鸢定时按键工具");
    EXPECT_FALSE(form->tmr1->Enabled());
    EXPECT_EQ(form->tmr1->Interval(), 1000);
    EXPECT_EQ(form->btn1->Caption(), u"开始执行");
    EXPECT_EQ(form->edt1->Value(), 10);
    EXPECT_EQ(form->edt1->Text(), u"10");
    EXPECT_EQ(form->cbb1->Text(), u"");
    EXPECT_EQ(form->cbb1->ItemIndex(), -1);
    EXPECT_EQ(form->lbl5->Caption(), u"到橙枫纸鸢官网下载更多好用软件");
    EXPECT_TRUE(form->SkinData1->Active());
    EXPECT_EQ(form->SkinData1->DisableTag(), 99);
    // An assertion that ends the test, because the next line dereferences the optional.
    ASSERT_TRUE(form->SkinData1->SkinStore().has_value()) << "the embedded skin does not parse";
    EXPECT_EQ(form->SkinData1->SkinStore()->name, "(Good)");
}

// What assistive technology reads out for the controls that have no caption of their own.
TEST_F(MainFormTest, LabelsNameTheControlsBesideThem) {
    // Two labels point at the same box because the sentence runs around it; LabelledName puts an
    // ellipsis where the box stands.
    EXPECT_EQ(form->lbl1->FocusControl, form->edt1);
    EXPECT_EQ(form->lbl2->FocusControl, form->edt1);
    EXPECT_EQ(form->lbl3->FocusControl, form->cbb1);
    EXPECT_EQ(form->lbl4->FocusControl, nullptr);
    EXPECT_EQ(form->lbl5->FocusControl, nullptr);
    EXPECT_EQ(LabelledName({form->lbl1, form->lbl2}), u"每隔 … 秒执行一次");
    EXPECT_EQ(LabelledName({form->lbl3}), u"按键");
}

TEST_F(MainFormTest, EachClickTogglesTheRunAndResetsTheCount) {
    Click();
    EXPECT_TRUE(form->tmr1->Enabled());
    EXPECT_EQ(form->btn1->Caption(), u"停止执行");
    // Set by hand so that the zero expected after the stop can only come from a reset.
    ElapsedTicks = 5;
    Click();
    EXPECT_FALSE(form->tmr1->Enabled());
    EXPECT_EQ(form->btn1->Caption(), u"开始执行");
    EXPECT_EQ(ElapsedTicks, 0);
}

TEST_F(MainFormTest, EachStartTakesTheKeyboardLayoutInForce) {
    Click();
    EXPECT_EQ(Recorded().runStarts, 1);
    Click();
    EXPECT_EQ(Recorded().runStarts, 1) << "a stop takes no keymap";
    Click();
    EXPECT_EQ(Recorded().runStarts, 2);
}

TEST_F(MainFormTest, PressesAtWholeMultiplesOfTheInterval) {
    struct Case {
        std::u16string interval;
        int ticks;
        std::vector<int> pressedAt;
    };
    // The sign of the interval does not matter: 4, 8 and 12 are multiples of -4 as well. Blanks
    // around the number are accepted.
    const Case cases[] = {
        {u"1", 3, {1, 2, 3}},
        {u"10", 30, {10, 20, 30}},
        {u"-4", 12, {4, 8, 12}},
        {u" 3 ", 6, {3, 6}},
    };
    form->cbb1->SetText(u"vk_F5        = $74;");
    for (const auto& c : cases) {
        // Stops the run left by the previous case, so that the next click is a start and the count
        // begins at zero.
        if (form->tmr1->Enabled()) Click();
        Click();
        form->edt1->SetText(c.interval);
        EXPECT_EQ(Tick(c.ticks), c.pressedAt) << ToUtf8(c.interval);
    }
    for (uint32_t key : PressedKeys())
        EXPECT_EQ(key, 116u);
    EXPECT_TRUE(reports.empty());
}

TEST_F(MainFormTest, ChangingTheIntervalMidRunCountsFromTheRunningTotal) {
    form->cbb1->SetText(u"F5=0x74;");
    Click();
    EXPECT_TRUE(Tick(7).empty());
    form->edt1->SetText(u"3");
    // The earlier 7 ticks ran under the default interval of 10. These are ticks 8 to 15, and the
    // multiples of 3 among them are 9, 12 and 15; counting afresh from the change would have given
    // 10 first.
    EXPECT_EQ(Tick(8), (std::vector<int>{9, 12, 15}));
}

TEST_F(MainFormTest, StopAndStartWaitsAFullInterval) {
    form->cbb1->SetText(u"vk_Return    = $0D;");
    Click();
    Tick(5);
    Click();
    Click();
    EXPECT_EQ(Tick(10), (std::vector<int>{10}));
}

TEST_F(MainFormTest, TheKeyBoxIsReadAtEachFiringTick) {
    form->edt1->SetText(u"1");
    Click();
    form->cbb1->SetText(u"vk_A=65;");
    Tick(1);
    form->cbb1->SetItemIndex(7); // vk_Return
    Tick(1);
    EXPECT_EQ(PressedKeys(), (std::vector<uint32_t>{65, 13}));
}

TEST_F(MainFormTest, FailedTicksReportTheErrorAndTheRunGoesOn) {
    struct Case {
        std::u16string interval, entry, message;
        int ticks;
    };
    // An interval of 0, an empty one and one that is no number all end in a division by zero. The
    // code field runs from the first equals sign to the next semicolon, so "k==5;" yields "=5" and
    // "F5 = 116", with no semicolon, yields an empty field. 12345678901 does not fit in 32 bits.
    const Case cases[] = {
        {u"0", u"vk_A=65;", u"Division by zero.", 1},
        {u"", u"vk_A=65;", u"Division by zero.", 1},
        {u"abc", u"vk_A=65;", u"Division by zero.", 1},
        {u"2", u"", u"'''' is not a valid integer value.", 2},
        {u"2", u"k==5;", u"''=5'' is not a valid integer value.", 2},
        {u"2", u"F5 = 116", u"'''' is not a valid integer value.", 2},
        {u"1", u"n = 12345678901;", u"''12345678901'' is not a valid integer value.", 1},
    };
    for (const auto& c : cases) {
        reports.clear();
        traced.clear();
        Recorded().Clear();
        if (!form->tmr1->Enabled()) Click();
        // The run carries on from case to case without a click, so the count is reset here; with
        // interval 2 only the second tick then fires, giving one report.
        ElapsedTicks = 0;
        form->edt1->SetText(c.interval);
        form->cbb1->SetText(c.entry);
        Tick(c.ticks);
        ASSERT_EQ(reports.size(), 1u) << ToUtf8(c.entry);
        EXPECT_EQ(reports[0], c.message);
        // The trace has the reason as raised, without the report's full stop.
        EXPECT_EQ(traced, std::vector<std::string>{ToUtf8(c.message.substr(0, c.message.size() - 1))});
        EXPECT_TRUE(RecordedKeyEvents().empty());
        EXPECT_TRUE(form->tmr1->Enabled());
        EXPECT_EQ(form->btn1->Caption(), u"停止执行");
        // A failing tick is still counted.
        EXPECT_EQ(ElapsedTicks, c.ticks);
    }
}

TEST_F(MainFormTest, ReportsNeverStackWhileOneIsOpen) {
    form->edt1->SetText(u"0");
    Click();
    // While the first report is open its modal loop keeps delivering timer events.
    whileReportOpen = [&] {
        // With interval 0 each nested tick fails too: one outer and three nested ticks make four
        // traces and a count of 4, but one report.
        for (int i = 0; i < 3; ++i)
            form->tmr1->Timer();
    };
    Tick(1);
    EXPECT_EQ(reports.size(), 1u);
    EXPECT_EQ(traced.size(), 4u) << "an error not shown is still traced";
    EXPECT_EQ(ElapsedTicks, 4);
    EXPECT_TRUE(RecordedKeyEvents().empty());
    // Once closed, the next failure is reported again.
    whileReportOpen = nullptr;
    Tick(1);
    EXPECT_EQ(reports.size(), 2u);
}

// Every error a handler raises takes one way: the form layer's own with its message as raised, the rest
// with their UTF-8 reason.
TEST_F(MainFormTest, AnyStandardErrorOfAHandlerIsReportedAndTraced) {
    struct Case {
        std::function<void()> raise;
        std::u16string shown;
        std::string traced;
    };
    const Case cases[] = {
        {[] { throw EConvertError(u"“键” 不是整数"); }, u"“键” 不是整数.", "“键” 不是整数"},
        {[] { throw std::runtime_error("the X display is gone"); }, u"the X display is gone.",
         "the X display is gone"},
    };
    for (const auto& c : cases) {
        reports.clear();
        traced.clear();
        // Raises straight through the dispatcher, so the result does not depend on any handler of
        // the form. The shown text gains a full stop, the traced one does not.
        Application->DispatchEvent([&](TObject*) { c.raise(); }, form);
        EXPECT_EQ(reports, std::vector<std::u16string>{c.shown});
        EXPECT_EQ(traced, std::vector<std::string>{c.traced});
    }
}

// Nothing reaches a destroyed form: its pointer and the main form are null once the forms are destroyed, a
// second destruction finds none, and the application's end leaves Application null.
TEST_F(MainFormTest, DestroyedFormsLeaveNoPointerBehind) {
    Application->DestroyForms();
    EXPECT_EQ(Form_main, nullptr);
    EXPECT_EQ(Application->MainForm(), nullptr);
    Application->DestroyForms();
    application.reset();
    EXPECT_EQ(Application, nullptr);
}

TEST_F(MainFormTest, TheApplicationsEndDestroysItsForms) {
    application.reset();
    EXPECT_EQ(Form_main, nullptr);
    EXPECT_EQ(Application, nullptr);
}

TEST_F(MainFormTest, KeyBoxHoldsTheBuiltInRowsThenLettersAndDigits) {
    // 92 built-in rows (0 to 91), 26 letters (92 to 117) and 10 digits (118 to 127). Inserting a
    // row shifts the indexes used here and in the test that selects row 7.
    ASSERT_EQ(form->cbb1->ItemCount(), 128);
    EXPECT_EQ(form->cbb1->Item(0), u"vk_LButton   = $01;");
    EXPECT_EQ(form->cbb1->Item(4), u"vk_Back      = $08; ");
    EXPECT_EQ(form->cbb1->Item(91), u"VK_OEM_CLEAR = 254;");
    EXPECT_EQ(form->cbb1->Item(92), u"vk_A=65;");
    EXPECT_EQ(form->cbb1->Item(117), u"vk_Z=90;");
    EXPECT_EQ(form->cbb1->Item(118), u"vk_0=48;");
    EXPECT_EQ(form->cbb1->Item(127), u"vk_9=57;");
}

TEST_F(MainFormTest, TheLinkOpensTheWebsiteAndLeavesTheRunGoing) {
    Click();
    form->lbl5->Click();
    ASSERT_EQ(Recorded().shell.size(), 1u);
    const ShellRequest& request = Recorded().shell[0];
    EXPECT_EQ(request.file, std::u16string(WebsiteAddress));
    EXPECT_FALSE(request.hasOperation);
    EXPECT_EQ(request.parameters, u"");
    EXPECT_EQ(request.show, 1);
    EXPECT_TRUE(form->tmr1->Enabled());
}

TEST_F(MainFormTest, SpinArrowsStepTheValueByOne) {
    form->edt1->Step(1);
    EXPECT_EQ(form->edt1->Text(), u"11");
    form->edt1->SetText(u"junk");
    // Text that is no number counts as 0, so one step down gives -1; the box does not stop at
    // zero.
    form->edt1->Step(-1);
    EXPECT_EQ(form->edt1->Value(), -1);
}

} // namespace
