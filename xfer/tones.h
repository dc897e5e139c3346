// The two short signals of a transfer's end on the speaker.
#pragma once

void TnUp();  // success: three rising runs of 800, 900, 1000 Hz
void TnDn();  // failure: three falling runs of 1000, 900, 800 Hz
