// Writes the document model as RTF 1.x in the classic form of a rich-text control, the stored form of
// letters and glossary paragraphs.
#pragma once

#include <string>

#include "rtf_model.h"

namespace missiva::rtf {

// ASCII only: CR LF line ends, characters beyond ASCII as \'hh (Windows-1252) or \uN.
std::string writeRtf(const RtfDocument& document);

}  // namespace missiva::rtf
