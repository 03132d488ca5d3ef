// How the windows name their controls: the documented name as the objectName, which the
// language files and the tests find them by, and the meaning of the control's Tag, kept in
// the dynamic property "tag".
#pragma once

#include <QString>

namespace zefrin {

// The dynamic properties the windows and the language layer share.
inline constexpr char TagProperty[] = "tag";
// The hint of a control that hides it at times (the preview buttons, the media player's
// buttons): the language layer translates it here, the window shows it when it applies.
inline constexpr char HintProperty[] = "hint";

// The Tag classes. An odd tag below 8 keeps the control's text out of the language files; the
// main window's tags also give its availability classes: 0 and 1 need an opened file, 2 and 3
// an opened MPEG Layer III file, 4 are never switched. Settings controls carry 8 and more.
inline constexpr int TagFileOpen = 0;
inline constexpr int TagFileOpenFixedText = 1;
inline constexpr int TagLayerIII = 2;
inline constexpr int TagLayerIIIFixedText = 3;
inline constexpr int TagAlways = 4;
// The same classes as the other windows read them: a translated text, or a fixed one.
inline constexpr int TagText = TagFileOpen;
inline constexpr int TagFixedText = TagFileOpenFixedText;

template <class Control> Control* Named(Control* control, const char* name)
{
    control->setObjectName(QString::fromLatin1(name));
    return control;
}

template <class Control> Control* Named(Control* control, const char* name, int tag)
{
    Named(control, name);
    control->setProperty(TagProperty, tag);
    return control;
}

} // namespace zefrin
