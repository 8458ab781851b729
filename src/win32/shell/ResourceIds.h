#pragma once

// Built-in pictures, stored as raw data (RT_RCDATA) in the program file.
#define IDR_BACKGROUND 101
#define IDR_COMGJSZ 102
#define IDR_COMOK 103
