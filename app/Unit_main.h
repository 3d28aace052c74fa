// The main window: the form class, its components and its event handlers.
#pragma once

#include "AdvSpin.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "StdCtrls.h"
#include "WinSkinData.h"

#include <cstdint>
#include <string_view>

class TForm_main : public TForm {
  public:
    TForm_main();

    TSkinData* SkinData1;
    TLabel* lbl1;
    TAdvSpinEdit* edt1;
    TLabel* lbl2;
    TLabel* lbl3;
    TComboBox* cbb1;
    TButton* btn1;
    TLabel* lbl4;
    TLabel* lbl5;
    TTimer* tmr1;

    void FormCreate(TObject* Sender);
    void lbl5Click(TObject* Sender);
    void btn1Click(TObject* Sender);
    void tmr1Timer(TObject* Sender);
};

extern TForm_main* Form_main;

// Timer events since the last click on the start/stop button.
extern int32_t ElapsedTicks;

// The studio's website, opened by the link label; set when the program is built.
extern const std::u16string_view WebsiteAddress;

// The form's design-time description.
const FormDesign& FormMainDesign();
