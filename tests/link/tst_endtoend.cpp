// placeholder, filled in with the simulator tests
