// The program-wide values, one instance for the program's life.
#include "shared_state.h"

namespace missiva {

SharedState& shared_state() {
    static SharedState state;
    return state;
}

}  // namespace missiva
