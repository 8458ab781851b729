#pragma once

// Built-in pictures, stored as raw data (RT_RCDATA) in the program file. Read by the resource
// compiler too, so only preprocessor lines here.
#define IDR_BACKGROUND 101
#define IDR_COMGJSZ 102
#define IDR_COMOK 103
