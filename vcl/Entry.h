// The program's own entry, called by the platform's entry point once the platform is initialised.
#pragma once

int ProgramMain();
