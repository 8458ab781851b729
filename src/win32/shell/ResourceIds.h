#pragma once

// Built-in pictures, stored as raw data (RT_RCDATA) in the program file. Read by the resource
// compiler too, so only preprocessor lines here.
#define IDR_BACKGROUND 101
#define IDR_COMGJSZ 102
#define IDR_COMOK 103

// Dialog templates of the small dialogs, and their controls.
#define IDD_ASK_TEXT 201
#define IDD_ABOUT 202
#define IDC_ASK_PROMPT 1001
#define IDC_ASK_TEXT 1002
#define IDC_ABOUT_ICON 1011
#define IDC_ABOUT_TEXT 1012
#define IDC_ABOUT_DETAILS 1013
