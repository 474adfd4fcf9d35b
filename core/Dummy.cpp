int daRedaDummy() { return 1; }
