// What the portable form asks of each platform's part: the message loop.
#pragma once

class TForm;

// Delivers events until the main form is closed.
void RunMessageLoop(TForm& mainForm);
