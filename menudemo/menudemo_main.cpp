// menudemo: pull-down menus over a random line figure on a 320 x 200 screen.
#include "menudemo/navigation.h"

int main() { return menudemoMain(); }
