// The few program-wide values that link windows of different parts: the reply address a received
// letter hands to the e-mail path, the correspondent chosen in the sender search, the last reception
// mark, the receiving flag, the last mail profile logged on, and whether the editor's text counts as
// modified from the start.
#pragma once

#include <QString>

namespace missiva {

struct SharedState {
    QString ReplyAddress;
    int ChosenCorrespondent = 0;
    int LastReceptionMark = -1;
    bool Receiving = false;
    QString LastMapiProfile;
    bool TextPrefilled = false;
};

// The one instance of the program.
SharedState& shared_state();

}  // namespace missiva
