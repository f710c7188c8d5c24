; Text mode, a line of text and a wait for a key through the BIOS (int 16h, function 00h).
        org 100h
        mov ax, 0003h
        int 10h
        mov dx, message
        mov ah, 09h
        int 21h
        xor ah, ah
        int 16h
        mov ax, 4C00h
        int 21h

message db "This is a test of waiting at a prompt.", 13, 10, 13, 10
        db "Press any key to continue . . . $"
