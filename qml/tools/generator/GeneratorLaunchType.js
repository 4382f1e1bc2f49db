.pragma library

// Where the generator was opened from.
var main = 0
var edit = 1
var extension = 2
var psk = 3

function fills(type) { return type === edit || type === extension || type === psk }
