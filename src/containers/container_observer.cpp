// container_observer.cpp - the containers' one observer slot, empty until someone watches.
#include "container_observer.h"

// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables): the one slot, set by the watcher
ContainerObserver* containerObserver = nullptr;
