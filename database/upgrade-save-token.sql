-- Brings a Quillbrook database made before saves carried a token to the current schema: the table of
-- recorded save tokens, its index, the procedure that records them and the role's rights on both.
-- Run as the database's owner or SYSDBA:
--   isql-fb -q -bail -i database/upgrade-save-token.sql <database>
-- It creates only what is missing, so running it again changes nothing.

SET TERM ^ ;
EXECUTE BLOCK AS
BEGIN
    IF (NOT EXISTS(SELECT 1 FROM rdb$relations WHERE rdb$relation_name = 'SAVE_TOKEN')) THEN
        EXECUTE STATEMENT 'CREATE TABLE save_token (
            token CHAR(36) CHARACTER SET ASCII NOT NULL,
            recorded_at TIMESTAMP DEFAULT CURRENT_TIMESTAMP NOT NULL,
            CONSTRAINT pk_save_token PRIMARY KEY (token))';
END^
SET TERM ; ^
COMMIT;

SET TERM ^ ;
EXECUTE BLOCK AS
BEGIN
    IF (NOT EXISTS(SELECT 1 FROM rdb$indices WHERE rdb$index_name = 'IDX_SAVE_TOKEN_RECORDED_AT')) THEN
        EXECUTE STATEMENT 'CREATE INDEX idx_save_token_recorded_at ON save_token (recorded_at)';
END^

CREATE OR ALTER PROCEDURE sp_record_save (token CHAR(36) CHARACTER SET ASCII)
AS
BEGIN
    BEGIN
        DELETE FROM save_token WHERE recorded_at < DATEADD(-7 DAY TO CURRENT_TIMESTAMP);
        WHEN GDSCODE lock_conflict, GDSCODE update_conflict, GDSCODE deadlock DO
        BEGIN
        END
    END
    INSERT INTO save_token (token) VALUES (:token);
END^
SET TERM ; ^

GRANT SELECT, INSERT, DELETE ON save_token TO PROCEDURE sp_record_save;
GRANT EXECUTE ON PROCEDURE sp_record_save TO ROLE quillbrook;
GRANT SELECT ON save_token TO ROLE quillbrook;

COMMIT;
