// Runs the saver on the headless bindings and writes the pictures it makes.
#pragma once

#include <cstdint>
#include <string>

#include "render_options.h"

// Exit statuses of the renderer.
constexpr int kRenderDone = 0;
constexpr int kRenderWriteFailed = 1;
constexpr int kRenderBadUsage = 2;

// The two lines "frame_delay=N" and "ring_count=N" for the options' saver
// parameters and display size, computed as the saver computes them.
std::string SettingsText(const RenderOptions& options);

// Renders the frames the options ask for and writes the requested pictures.
// Returns kRenderDone, or kRenderWriteFailed with a one-line reason in *error.
// With showProgress, a progress line is kept up to date on standard error.
int RenderPictures(const RenderOptions& options, bool showProgress, std::string* error);
