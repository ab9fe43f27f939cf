// The picture-to-text converter: the main window's handlers, both passes and
// the two globals that live as long as the process.
#pragma once

#include <cstdint>
#include <span>

#include "host/types.h"

// The latest picture loaded; 0 until the first load. Earlier handles are never released.
extern host::PictureHandle currentPicture;

// 1 once Stop was clicked during a run; every run starts by setting it to 0.
extern std::int32_t stopRequested;

// Main window.
void OnMainWindowCreated();

// Picture loading; both act only while Stop is disabled, i.e. while idle.
void OnOpenPictureClicked();
void OnPictureFilesDropped(const host::Text& fileNames);

// Run control.
void OnStartClicked();
void OnStopClicked();

// The grey pass: turns the visited area of the picture canvas grey in place.
void ConvertToGrey();

// The character pass: one glyph box text per visited pixel, CR LF after every
// row; the empty text when stopped, when the canvas is gone or when there is no row.
host::Text ConvertToCharacterArt();

// BT.601 grey level 0..255 of a colour's red, green and blue bytes (bytes 0 to 2).
std::int32_t GreyLevel(std::span<const std::uint8_t> colourBytes);

// The colour whose red, green and blue all equal `level`.
host::Colour GreyColour(std::int32_t level);
