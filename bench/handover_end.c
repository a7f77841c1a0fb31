/* The next program of a measured hand-over: it ends as soon as it has started, so that
 * the time of a hand-over ends close to the moment the next program starts. Linked
 * statically: no loader work of its own. */
int main(void) { return 0; }
