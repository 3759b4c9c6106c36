; timer
        ifdef FAST
PERIOD  equ     H'10'
        else
PERIOD  equ     H'40'
        endif
