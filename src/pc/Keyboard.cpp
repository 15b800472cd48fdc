/*
 * One file-wide deque hands the codes out in the order they were pushed.
 */
#include "pc/Keyboard.h"

#include <deque>

static std::deque<uint8_t> Queue;

void KbPush(uint8_t code) { Queue.push_back(code); }
bool KbEmpty() { return Queue.empty(); }
uint8_t KbPop() {
  uint8_t code = Queue.front();
  Queue.pop_front();
  return code;
}
void KbClear() { Queue.clear(); }
