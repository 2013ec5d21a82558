#pragma once

namespace vorant
{
/** Whether keyboard-focus frames are shown, shared by every editor of the process and
    false at start: the editor's Tab key sets it, a mouse press in the editor clears it,
    and the look-and-feel reads it when it draws a combo box. Message thread only. */
inline bool focusFramesVisible = false;
} // namespace vorant
