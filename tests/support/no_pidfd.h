#pragma once

// Takes pidfd_open away from this process and its children from now on: it fails with ENOSYS,
// as on a Linux kernel before 5.3. Returns whether that holds; false on other systems.
bool refuse_pidfd_open();
