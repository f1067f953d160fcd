// Text services and the command-line reading that sets the frame delay.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Splits a raw command line (program name first) into tokens: runs of spaces
// separate, a leading double quote runs to the next one.
std::vector<std::string> SplitCommandLine(const char* commandLine);

// Hands out these parameters (the tokens after the program's own name).
void SetProgramParameters(std::vector<std::string> parameters);
std::string NextProgramParameter();
// Releases the parameters at the end of the process.
void ClearProgramParameters();

int32_t FindTextNoCase(const std::string& text, const std::string& pattern, int32_t start);
std::string MidText(const std::string& text, int32_t position);
int64_t ParseInteger(const std::string& text);

// Sets the defaults, joins the parameters and takes the frame delay from "delay=".
// Returns the joined text.
std::string ReadSettingsFromParameters();
