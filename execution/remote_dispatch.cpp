// Remote dispatch.
#include "execution/remote_dispatch.h"

// STUB: the remote dispatch replaces this.
int RemoteCommand(ControllerContext*, RemoteRequest*, int) { return 1; }
