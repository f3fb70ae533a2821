// stack_pool.h - the stacks that runOnStack keeps for later calls (internal to src/platform).
//
// Who calls it: tests that need the next runOnStack to map afresh (under a tight address-space
// limit, say).
#pragma once

// Unmaps every kept stack that no call is using.
void releaseIdleStacks();
// Forgets every fiber, ended or not (from the main line of control only): a test's next run
// starts with none.
void releaseFibers();
