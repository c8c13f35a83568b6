#pragma once
// Accessible names: what a screen reader says for an input, and how the acceptance tests find it.
// An input is named after the caption that stands just before it on screen.
class QWidget;

// Every input under `root` that follows a caption label in its layout (the next cell of a grid
// row, the next item of a box line) and has no accessible name yet gets that caption, without a
// closing colon, as its name, and the label gets it as its buddy. Labels are left as they are:
// the bus reads a value label's text.
void NameInputsByCaptions(QWidget* root);
