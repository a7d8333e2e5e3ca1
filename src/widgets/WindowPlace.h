#pragma once
// Where the side windows open: in the middle of the screen they are on, not over the
// window that owns them (Qt's own placement for a dialog).

class QWidget;

// Moves window so that its frame is centred on its screen's free area. Called as the window
// is shown; a window without a screen stays where it is.
void centreOnScreen(QWidget *window);
